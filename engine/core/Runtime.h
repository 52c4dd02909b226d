#pragma once
// The engine runtime: owns the scenes, the routine scheduler and the main-thread event queue,
// and runs the frame. One Runtime exists at a time; the thread that constructs it is the main
// thread. Static engine functions (Time, FindObjectOfType, Resources, ...) reach it through
// Runtime::Current().
//
// A frame (RunFrame) is, in this order:
//   1. input        SDL events become pointer and key state (a step installed by the UI layer)
//   2. events       actions posted by worker threads, in posting order
//   3. update       Start() for components not yet started, then Update(), in creation order
//   4. routines     routines whose wait is over are resumed
//   5. end of frame deferred destroys, then a requested scene load
//   6. render       (a step installed by the render layer)
//
// On a real clock Run() sleeps between frames until the next one is needed: the next frame at
// the target rate while something asks for frames (a routine waiting for the next frame or a
// condition, a behaviour whose NextUpdateIn() is 0, RequestFrame), else the earliest deadline
// (a WaitSeconds, a behaviour's NextUpdateIn, RequestFrameBy), an input, a post or Quit; at
// most kIdleWakeSeconds. So a still screen costs no frames. A manual clock never sleeps.
//
// The clock is real (Run(), RunFrame()) or manual (Step(dt)), chosen at construction. On a
// manual clock Run() may hold the clock between frames (SetClockHold): it then delivers posted
// events (step 2) without a frame until the hold ends, so work that takes real time on other
// threads costs no engine time.

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EventQueue.h"
#include "engine/core/Time.h"

namespace engine {

class SceneManager;
class RoutineScheduler;
class World;

class Runtime {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    bool manualClock = false;  // Step(dt) decides how much time passes
    double targetFps = 60.0;   // frames per second that Run() aims for
  };

  Runtime();
  explicit Runtime(Options options);
  // Destroys every remaining object (their OnDisable/OnDestroy run) and every routine.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime alive now; Current() aborts with a message when there is none.
  static Runtime& Current();
  static Runtime* TryCurrent();

  // Process-wide state outside any runtime (a module's static flag, counter or handler) is
  // registered here with how to put it back to its start value; every Runtime does that when it
  // is made and when it ends, so one run, or one failing test, cannot leave it to the next.
  // Register from a static initialiser of the module's own .cpp (it runs before main) or on the
  // main thread with no runtime alive.
  static void AddProcessReset(std::function<void()> reset);

  // Main thread only: the frame.
  void RunFrame();
  // Main thread only, manual clock: advances the clock by `dt` seconds and runs one frame.
  void Step(double dt);
  // Main thread only, manual clock: runs `frames` frames of `dt` seconds each.
  void StepFrames(int frames, double dt = 1.0 / 60.0);
  // Main thread only. Runs frames until Quit(); sleeps until the next deadline between
  // frames instead of spinning. Returns the exit code given to Quit().
  int Run();
  // Any thread. Asks Run() to stop after the current frame.
  void Quit(int exitCode = 0);
  bool quitRequested() const { return _quitRequested.load(); }
  int exitCode() const { return _exitCode.load(); }

  // Any thread.
  bool IsMainThread() const { return std::this_thread::get_id() == _mainThread; }
  EventQueue& Events() { return _events; }

  // Main thread only.
  SceneManager& Scenes() { return *_scenes; }
  RoutineScheduler& Routines() { return *_routines; }
  World& GetWorld() { return *_world; }
  const TimeState& time() const { return _time; }
  Clock::time_point startTime() const { return _startTime; }
  // Duration of the last RunFrame (steps 1 to 6), in seconds of wall-clock time.
  double lastFrameSeconds() const { return _lastFrameSeconds; }
  bool manualClock() const { return _options.manualClock; }
  double targetFps() const { return _options.targetFps; }
  void SetTargetFps(double fps);

  // Steps installed by higher layers (window/input and drawing). Main thread only.
  void SetInputStep(std::function<void()> step) { _inputStep = std::move(step); }
  void SetRenderStep(std::function<void()> step) { _renderStep = std::move(step); }
  // How Run() waits between frames; by default it waits on the event queue (woken by posts).
  void SetWaitStep(std::function<void(Clock::time_point)> step) { _waitStep = std::move(step); }
  // Asks Run() to start a frame no later than `deadline` (a video frame, a timer), or the next
  // frame at the target rate. A request lasts until the next frame starts.
  void RequestFrameBy(Clock::time_point deadline);
  void RequestFrame();
  // The longest a real-clock Run() sleeps with nothing due.
  static constexpr double kIdleWakeSeconds = 2.0;
  // Frame times (steps 1 to 6, wall clock) of a real-clock Run(): with a period > 0, every
  // `period` seconds (and at the end of Run) a line "frame times: N frames in S s, p50 X ms,
  // p99 Y ms, max Z ms" is logged for the frames since the last line, and after it a line
  // "frame steps of the longest: input A, events B, update C, routines D, end E, render F ms"
  // with where that frame's time went. 0 (the default): none.
  void SetFrameTimeReport(double periodSeconds);
  // Manual clock, Run() only: before each frame, while `held()` is true, the clock does not
  // step; the loop sleeps until an event is posted and delivers it. One hold lasts at most
  // `limit` of real time: then a warning names `what` the clock waited for and frames go on,
  // unheld until `held()` has been false once. Main thread only; `held` is called there.
  void SetClockHold(std::function<bool()> held, std::string what, Clock::duration limit);

 private:
  void AdvanceClock(double dt);
  void HoldClock();
  void DeliverEvents();
  void UpdateComponents();
  void ResumeRoutines();
  void EndFrame();
  void Render();
  Clock::time_point NextDeadline() const;
  void RecordFrameTime(bool flush);

  Options _options;
  std::thread::id _mainThread;
  EventQueue _events;
  std::unique_ptr<World> _world;
  std::unique_ptr<SceneManager> _scenes;
  std::unique_ptr<RoutineScheduler> _routines;
  std::function<void()> _inputStep;
  std::function<void()> _renderStep;
  std::function<void(Clock::time_point)> _waitStep;
  // The clock hold of a manual Run().
  std::function<bool()> _clockHeld;
  std::string _clockHoldWhat;         // what the clock waits for, for the warning
  Clock::duration _clockHoldLimit{};  // real time one hold may last
  bool _clockHoldExpired = false;     // the current hold ran out of time
  TimeState _time;
  Clock::time_point _startTime;
  Clock::time_point _lastFrameStart{};
  double _manualStep = 0;  // seconds the next manual frame advances
  double _lastFrameSeconds = 0;
  Clock::time_point _requestedDeadline = Clock::time_point::max();
  double _sleptSeconds = 0;  // how long Run() slept before the current frame
  // Frame-time report.
  double _frameReportPeriod = 0;
  Clock::time_point _frameReportStart{};
  std::vector<float> _frameTimes;  // milliseconds since the last report
  static constexpr size_t kFrameSteps = 6;  // input, events, update, routines, end, render
  std::array<float, kFrameSteps> _stepTimes{};     // milliseconds, the current frame
  std::array<float, kFrameSteps> _longestSteps{};  // of the longest frame since the last report
  float _longestFrame = -1;
  std::atomic<bool> _quitRequested{false};
  std::atomic<int> _exitCode{0};
};

}  // namespace engine
