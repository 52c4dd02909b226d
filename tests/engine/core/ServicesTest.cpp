// Log lines, the event queue, the thread pool, Random and the runtime's clock and loop.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/EventQueue.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Time.h"
#include "support/TempDir.h"

using namespace engine;

// Exercises the engine's services largely on their own: logging, the event queue, the thread pool,
// random numbers and the manual clock. Posting to an EventQueue only stores an action, and Deliver
// runs the stored ones on the calling thread. LogCapture collects entries while it lives, which is
// how the tests see exceptions that the queue catches. Tests with threads join them or destroy the
// pool before reading results.
TEST(Log, FileSinkWritesOneBracketedLinePerEntryInOrder) {
  testing_support::TempDir dir;
  ASSERT_TRUE(Log::SetFile(dir / "app.log"));
  LogCapture capture;
  Log::Info("first");
  // The line break is written to the file as a backslash and an n, so one entry stays one line.
  Log::Warning("second line\nwith a break");
  Log::Error("third");
  // Closing the file first makes sure that all lines have reached it before it is read back.
  Log::CloseFile();
  std::ifstream in(dir / "app.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "[info] first\n[warning] second line\\nwith a break\n[error] third\n");
  EXPECT_EQ(capture.Entries().size(), 3u);
  EXPECT_EQ(capture.Entries()[1].level, LogLevel::Warning);
}

TEST(Log, ExceptionLoggingNamesTypeAndMessage) {
  LogCapture capture;
  Log::Exception(std::invalid_argument("bad thing"));
  ASSERT_EQ(capture.Entries().size(), 1u);
  EXPECT_EQ(capture.Entries()[0].level, LogLevel::Error);
  EXPECT_EQ(capture.Entries()[0].text, "std::invalid_argument: bad thing");
}

TEST(Log, UnwritableFileIsAWarningNotACrash) {
  LogCapture capture;
  // On Linux no directory or file can be created under /proc, not even by root, so opening fails
  // whoever runs the test.
  EXPECT_FALSE(Log::SetFile("/proc/no/such/dir/app.log"));
  EXPECT_TRUE(capture.ContainsPart("cannot open log file"));
}

TEST(EventQueue, DeliversPostsFromManyThreadsInEachThreadsOrder) {
  EventQueue queue;
  std::vector<std::pair<int, int>> seen;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        // t and i are copied because the action runs after the loops have ended. seen needs no
        // lock: only Deliver touches it, on this thread.
        queue.Post([&seen, t, i] { seen.emplace_back(t, i); });
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  queue.Deliver();
  ASSERT_EQ(seen.size(), 400u);
  std::vector<int> next(4, 0);
  for (auto [t, i] : seen) {
    // Threads may interleave freely, but each one's numbers must count up from 0. The order (0,0),
    // (2,0), (0,1) passes; (0,1) before (0,0) does not.
    EXPECT_EQ(i, next[t]++);
  }
}

TEST(EventQueue, PostsMadeWhileDeliveringWaitAndThrowingActionsDoNotStopTheRest) {
  EventQueue queue;
  LogCapture capture;
  std::vector<int> order;
  queue.Post([&] {
    order.push_back(1);
    queue.Post([&] { order.push_back(3); });
  });
  queue.Post([] { throw std::runtime_error("event failed"); });
  queue.Post([&] { order.push_back(2); });
  // Runs the three actions queued so far: 1, the throwing one and 2. The action posted by the
  // first waits for the next Deliver, so a post that keeps reposting itself cannot hold this call
  // forever.
  queue.Deliver();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  queue.Deliver();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(capture.ContainsPart("event failed"));
}

TEST(EventQueue, PosterDropsPostsOnceTheQueueIsGone) {
  std::shared_ptr<EventQueue::Poster> poster;
  int ran = 0;
  {
    EventQueue queue;
    poster = queue.poster();
    EXPECT_TRUE(poster->Post([&] { ++ran; }));
    queue.Deliver();
  }
  auto capture = std::make_shared<int>(0);
  EXPECT_FALSE(poster->Post([capture] {}));
  // Only the local pointer is left, so the refused action and its captures were destroyed, not
  // kept.
  EXPECT_EQ(capture.use_count(), 1) << "the dropped action is released";
  EXPECT_EQ(ran, 1);
}

TEST(ThreadPool, RunsTasksOffTheCallingThreadAndDrainsOnDestruction) {
  std::atomic<int> done{0};
  std::atomic<bool> onCaller{false};
  auto caller = std::this_thread::get_id();
  {
    ThreadPool pool(2);
    for (int i = 0; i < 50; ++i) {
      pool.Submit([&] {
        if (std::this_thread::get_id() == caller) {
          onCaller = true;
        }
        ++done;
      });
    }
    // Nothing may escape from a task, since an exception leaving a thread function ends the
    // process.
    pool.Submit([] { throw std::runtime_error("task failed"); });
  }
  EXPECT_EQ(done, 50);
  EXPECT_FALSE(onCaller);
}

TEST(Random, SameSeedSameSequenceAndRangesHold) {
  Random::InitState(42);
  std::vector<int> first;
  for (int i = 0; i < 20; ++i) {
    first.push_back(Random::Range(0, 15));
  }
  Random::InitState(42);
  for (int i = 0; i < 20; ++i) {
    int value = Random::Range(0, 15);
    EXPECT_EQ(value, first[i]);
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 15);
  }
  // An integer range excludes its upper bound, so 5 to 5 is empty and gives the lower bound. The
  // float range below may include its upper end.
  EXPECT_EQ(Random::Range(5, 5), 5);
  float f = Random::Range(1.0f, 2.0f);
  EXPECT_GE(f, 1.0f);
  EXPECT_LE(f, 2.0f);
}

TEST(Runtime, ManualClockAdvancesExactly) {
  Runtime runtime(Runtime::Options{.manualClock = true});
  runtime.Step(0.5);
  runtime.Step(0.25);
  EXPECT_EQ(Time::frameCount(), 2u);
  EXPECT_DOUBLE_EQ(Time::deltaTime(), 0.25);
  // 0.5 and 0.25 are exact in binary, so their sum carries no rounding error.
  EXPECT_DOUBLE_EQ(Time::time(), 0.75);
}

