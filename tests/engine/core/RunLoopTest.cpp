// The real-clock loop: it runs frames while something needs them and sleeps on a still screen.
// Counts are of frames in a short wall-clock window; their bounds are far apart on purpose.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <thread>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Counts its Updates and keeps their frame deltas; wants a frame `dueIn` seconds from now.
class Ticker : public Behaviour {
 public:
  double dueIn = 0;
  std::vector<double> deltas;
  double NextUpdateIn() const override { return dueIn; }

 protected:
  void Update() override { deltas.push_back(Time::deltaTime()); }
};

// A behaviour without an Update of its own never keeps the loop awake.
class Inert : public Behaviour {};

// Runs `runtime` for `seconds` of wall-clock time (a second thread quits it).
void RunFor(Runtime& runtime, double seconds) {
  std::thread quitter([&runtime, seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    runtime.Quit(3);
  });
  EXPECT_EQ(runtime.Run(), 3);
  quitter.join();
}

Routine EverySeconds(double seconds, int* resumed) {
  for (;;) {
    co_await WaitSeconds(seconds);
    ++*resumed;
  }
}

Routine EveryFrame(int* resumed) {
  for (;;) {
    co_await NextFrame();
    ++*resumed;
  }
}

}  // namespace

TEST(RunLoop, AStillScreenRunsNoFramesUntilSomethingIsPosted) {
  Runtime runtime(Runtime::Options{.targetFps = 60});
  SceneObject::Create("still").AddComponent<Inert>();
  std::thread poster([&runtime] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    runtime.Events().Post([] {});
  });
  auto cpuStart = std::clock();
  RunFor(runtime, 0.5);
  poster.join();
  // The first frame (the component starts), maybe the one after it, the post's frame.
  EXPECT_LE(Time::frameCount(), 4u);
  EXPECT_GE(Time::frameCount(), 2u) << "a post wakes the loop";
  EXPECT_LT(double(std::clock() - cpuStart) / CLOCKS_PER_SEC, 0.4) << "the loop must not spin";
}

TEST(RunLoop, UpdatesAndRoutinesGetTheFramesTheyAskFor) {
  struct Case {
    const char* what;
    double dueIn;       // the ticker's NextUpdateIn
    unsigned minFrames;  // in 0.5 s at 60 fps
    unsigned maxFrames;
  };
  for (const Case& c : {Case{"an animating Update: every frame", 0, 12, 40},
                        Case{"a timer every 0.1 s", 0.1, 3, 9},
                        Case{"an Update that needs no frame", Behaviour::kNoFrameNeeded, 1, 3}}) {
    SCOPED_TRACE(c.what);
    Runtime runtime(Runtime::Options{.targetFps = 60});
    auto& ticker = SceneObject::Create("ticker").AddComponent<Ticker>();
    ticker.dueIn = c.dueIn;
    RunFor(runtime, 0.5);
    EXPECT_GE(Time::frameCount(), c.minFrames);
    EXPECT_LE(Time::frameCount(), c.maxFrames);
  }
  {
    SCOPED_TRACE("a routine waiting 0.1 s at a time, one waiting for every frame");
    Runtime runtime(Runtime::Options{.targetFps = 60});
    auto& host = SceneObject::Create("host").AddComponent<Inert>();
    int timer = 0;
    host.StartRoutine(EverySeconds(0.1, &timer));
    RunFor(runtime, 0.5);
    EXPECT_GE(timer, 3);
    EXPECT_LE(timer, 5);
    EXPECT_LE(Time::frameCount(), 12u) << "the timer alone needs few frames";
  }
  {
    Runtime runtime(Runtime::Options{.targetFps = 60});
    auto& host = SceneObject::Create("host").AddComponent<Inert>();
    int frames = 0;
    host.StartRoutine(EveryFrame(&frames));
    RunFor(runtime, 0.5);
    EXPECT_GE(frames, 12);
  }
}

TEST(RunLoop, TimeRunsThroughASleepButNotThroughAStall) {
  Runtime runtime(Runtime::Options{.targetFps = 60});
  auto& ticker = SceneObject::Create("ticker").AddComponent<Ticker>();
  ticker.dueIn = 0.4;  // longer than the 0.25 s a stalled frame may advance the clock
  RunFor(runtime, 1.0);
  ASSERT_GE(ticker.deltas.size(), 2u);
  EXPECT_GE(ticker.deltas[1], 0.39) << "the sleep counts in full";
  EXPECT_LT(ticker.deltas[1], 0.6);
}

TEST(RunLoop, FrameTimeReportLogsPercentiles) {
  LogCapture capture;
  Runtime runtime(Runtime::Options{.targetFps = 60});
  SceneObject::Create("ticker").AddComponent<Ticker>();
  runtime.SetFrameTimeReport(0.2);
  RunFor(runtime, 0.5);
  std::regex line(R"(frame times: \d+ frames in \d+\.\d s, p50 \d+\.\d\d ms, p99 \d+\.\d\d ms, max \d+\.\d\d ms)");
  int reports = 0;
  for (const LogEntry& entry : capture.Take()) {
    reports += std::regex_match(entry.text, line) ? 1 : 0;
  }
  EXPECT_GE(reports, 2) << "every 0.2 s and at the end of Run";
}

TEST(RunLoop, ManualClockRunStepsEveryFrameAsBefore) {
  Runtime runtime(Runtime::Options{.manualClock = true, .targetFps = 30});
  SceneObject::Create("still").AddComponent<Inert>();
  auto& ticker = SceneObject::Create("ticker").AddComponent<Ticker>();
  ticker.dueIn = Behaviour::kNoFrameNeeded;
  int frames = 0;
  runtime.SetRenderStep([&] {
    if (++frames == 90) {
      runtime.Quit(0);
    }
  });
  EXPECT_EQ(runtime.Run(), 0);
  EXPECT_EQ(Time::frameCount(), 90u);
  EXPECT_DOUBLE_EQ(Time::time(), 3.0);
}
