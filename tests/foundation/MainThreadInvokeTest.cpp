// The main-thread queue: order, re-entrant adds, a throwing action, worker threads.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "foundation/MainThreadInvoke.h"

using namespace engine;
using UXUtil::MainThreadInvoke;

namespace {

// Gives each test an empty queue and a frame loop it drives by hand.
class MainThreadInvokeTest : public ::testing::Test {
 protected:
  MainThreadInvokeTest() {
    // The instance is static and outlives a test, so the old one is dropped first. Members are
    // built before the constructor body, so runtime already exists when Instance() makes the new
    // one.
    MainThreadInvoke::DestroyInstance();
    queue = MainThreadInvoke::Instance();
  }
  Runtime runtime{Runtime::Options{.manualClock = true}};
  MainThreadInvoke* queue = nullptr;
  std::vector<std::string> ran;
};

TEST_F(MainThreadInvokeTest, ActionsFromAWorkerRunInOrderInOneFrameOnTheMainThread) {
  std::thread::id mainId = std::this_thread::get_id();
  std::vector<std::thread::id> threads;
  std::thread worker([&] {
    for (const char* name : {"A", "B", "C"}) {
      // The name is captured by value because the loop variable is gone when the action runs; the
      // vectors are captured by reference and outlive the step.
      queue->Add([&, name] {
        ran.push_back(name);
        threads.push_back(std::this_thread::get_id());
      }, name);
    }
  });
  // Joined before the step, so all three actions are waiting and one frame has to run them.
  worker.join();
  runtime.Step(0.016);
  EXPECT_EQ(ran, (std::vector<std::string>{"A", "B", "C"}));
  for (auto id : threads) {
    EXPECT_EQ(id, mainId);
  }
}

TEST_F(MainThreadInvokeTest, AddNeverRunsTheActionAtOnce) {
  queue->Add([&] { ran.push_back("later"); }, "later");
  EXPECT_TRUE(ran.empty());
  runtime.Step(0.016);
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(MainThreadInvokeTest, AnActionAddedByAnActionRunsInTheSameStepAfterTheWaitingOnes) {
  queue->Add([&] {
    ran.push_back("first");
    queue->Add([&] { ran.push_back("added"); }, "added");
  }, "first");
  queue->Add([&] { ran.push_back("second"); }, "second");
  runtime.Step(0.016);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "added"}));
}

TEST_F(MainThreadInvokeTest, AThrowingActionLeavesTheRestForTheNextFrame) {
  LogCapture log;
  queue->Add([&] { ran.push_back("one"); }, "one");
  queue->Add([] { throw std::runtime_error("action failed"); }, "bad");
  queue->Add([&] { ran.push_back("three"); }, "three");
  runtime.Step(0.016);
  EXPECT_EQ(ran, (std::vector<std::string>{"one"}));
  EXPECT_TRUE(log.ContainsPart("action failed"));
  // The throwing action has been taken off the queue, so only "three" is left. Had it stayed, each
  // later frame would throw again and "three" would never run.
  EXPECT_EQ(queue->PendingCount(), 1u);
  runtime.Step(0.016);
  EXPECT_EQ(ran, (std::vector<std::string>{"one", "three"}));
  EXPECT_FALSE(log.ContainsPart("MTI queued: ")) << "the trace lines are off";
  EXPECT_FALSE(log.ContainsPart("MTI dequeued: "));
}

TEST_F(MainThreadInvokeTest, ManyWorkersLoseNothing) {
  std::vector<std::thread> workers;
  std::atomic<int> sum{0};
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 250; ++i) {
        queue->Add([&] { ++sum; }, "count");
      }
    });
  }
  // These frames overlap with the workers, so adding and draining run at the same time.
  for (int frame = 0; frame < 5; ++frame) {
    runtime.Step(0.016);
  }
  for (auto& w : workers) {
    w.join();
  }
  // After the join nothing more can be added; this step runs what the earlier frames missed, and 8
  // x 250 gives 2000.
  runtime.Step(0.016);
  EXPECT_EQ(sum, 2000);
  EXPECT_TRUE(queue->sceneObject().keptAcrossScenes());
}

}  // namespace

TEST(MainThreadInvokeWake, AnActionFromAWorkerWakesALoopSleepingOnAStillScreen) {
  MainThreadInvoke::DestroyInstance();
  Runtime runtime{Runtime::Options{.targetFps = 60}};
  MainThreadInvoke* queue = MainThreadInvoke::Instance();
  bool ran = false;
  std::thread worker([&] {
    // Leaves the loop time to go to sleep first, so the action has to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    queue->Add([&] { ran = true; }, "wake");
  });
  // Quits well before the loop's longest idle sleep would run the frame without a wake-up.
  std::thread quitter([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(Runtime::kIdleWakeSeconds / 2));
    runtime.Quit(0);
  });
  runtime.Run();
  worker.join();
  quitter.join();
  // Holds only if a frame ran between the add and the quit.
  EXPECT_TRUE(ran);
  EXPECT_LE(Time::frameCount(), 10u) << "the loop slept before and after the action (awake, 60 frames)";
}
