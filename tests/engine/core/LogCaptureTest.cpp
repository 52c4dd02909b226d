// LogCapture::Take: a reader that takes the log as it comes gets every entry exactly once, in
// order, and the capture holds nothing it has handed over.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

using namespace engine;

namespace {

// Keeps thousands of test lines off standard error.
struct QuietConsole {
  QuietConsole() { Log::SetConsole(false); }
  ~QuietConsole() { Log::SetConsole(true); }
};

}  // namespace

TEST(LogCapture, TakeHandsOverEachEntryOnceAndKeepsNone) {
  LogCapture capture;
  Log::Info("one");
  Log::Warning("two");
  std::vector<LogEntry> first = capture.Take();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], (LogEntry{LogLevel::Info, "one"}));
  EXPECT_EQ(first[1], (LogEntry{LogLevel::Warning, "two"}));
  EXPECT_TRUE(capture.Take().empty());
  EXPECT_TRUE(capture.Entries().empty());
  Log::Error("three");
  EXPECT_EQ(capture.Take(), (std::vector<LogEntry>{{LogLevel::Error, "three"}}));
}

TEST(LogCapture, TakingWhileOtherThreadsWriteLosesAndRepeatsNothing) {
  constexpr int kThreads = 4;
  constexpr int kLines = 500;
  QuietConsole quiet;
  LogCapture capture;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t, &running] {
      for (int i = 0; i < kLines; ++i) {
        Log::Info("w" + std::to_string(t) + " " + std::to_string(i));
      }
      --running;
    });
  }
  std::vector<LogEntry> taken;
  while (running > 0) {
    for (LogEntry& entry : capture.Take()) {
      taken.push_back(std::move(entry));
    }
  }
  for (auto& writer : writers) {
    writer.join();
  }
  for (LogEntry& entry : capture.Take()) {
    taken.push_back(std::move(entry));
  }
  ASSERT_EQ(taken.size(), size_t(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const LogEntry& entry : taken) {
    int thread = entry.text[1] - '0';
    EXPECT_EQ(entry.text, "w" + std::to_string(thread) + " " + std::to_string(next[thread]++));
  }
}
