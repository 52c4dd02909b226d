// LogCapture::Take: a reader that takes the log as it comes gets every entry exactly once, in
// order, and the capture holds nothing it has handed over. And what a log file may be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "support/TempDir.h"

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

// The log file takes what a person points --log at: a file in a folder not made yet, /dev/null,
// and a pipe that a process reads (a FIFO with a reader, a shell's >(...)). A folder is refused.
TEST(LogFile, TakesFilesDevicesAndPipesBeingReadAndRefusesAFolder) {
  testing_support::TempDir dir;
  const std::filesystem::path file = dir / "logs" / "run.log";
  ASSERT_TRUE(Log::SetFile(file));
  Log::Info("to the file");
  Log::CloseFile();
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[info] to the file\n");

  EXPECT_TRUE(Log::SetFile("/dev/null"));
  Log::Info("to nowhere");
  Log::CloseFile();

  const std::filesystem::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(Log::SetFile(fifo));
  Log::Info("down the pipe");
  Log::CloseFile();
  char buffer[64] = {};
  ssize_t count = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  EXPECT_EQ(std::string(buffer, std::max<ssize_t>(count, 0)), "[info] down the pipe\n");

  LogCapture capture;
  EXPECT_FALSE(Log::SetFile(dir.path()));
  EXPECT_TRUE(capture.ContainsPart("cannot open log file " + dir.path().string() + ": "));
}
