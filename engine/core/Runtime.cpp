/*
 * A frame moves the game clock and then runs its steps in a fixed order, while Run repeats frames
 * and works out how long to sleep between them. Run and RunFrame share timing state: the sleep
 * measured after one frame limits how much game time the next may add. On a manual clock, Step
 * leaves the amount in _manualStep for RunFrame to use up. The destructor ends routines and
 * objects while this runtime can still be reached, and gives up `current` last.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"

namespace engine {

namespace {
Runtime* current = nullptr;
constexpr double kMaxDeltaSeconds = 0.25;  // a stall does not jump game time further

// "2.5" for two and a half seconds.
std::string SecondsText(Runtime::Clock::duration duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double>(duration).count());
  return text;
}

std::vector<std::function<void()>>& ProcessResets() {
  static std::vector<std::function<void()>> resets;  // made on first use: static initialisers add to it
  return resets;
}

void ResetProcessState() {
  // A reset must not register another one: growing the vector here would invalidate this loop.
  for (const auto& reset : ProcessResets()) {
    reset();
  }
}

}  // namespace

void Runtime::AddProcessReset(std::function<void()> reset) { ProcessResets().push_back(std::move(reset)); }

Runtime::Runtime() : Runtime(Options{}) {}

Runtime::Runtime(Options options) : _options(options), _mainThread(std::this_thread::get_id()) {
  if (current) {
    std::fprintf(stderr, "engine: a second Runtime was created while one is alive\n");
    std::abort();
  }
  // Set before the resets and the members are made, so code they run can use Current(). The world,
  // scenes and routines are still null until their own lines below.
  current = this;
  ResetProcessState();
  Input::Reset();
  _startTime = Clock::now();
  _world = std::make_unique<World>();
  _scenes = std::make_unique<SceneManager>();
  _routines = std::make_unique<RoutineScheduler>();
  SetTargetFps(options.targetFps);
}

Runtime::~Runtime() {
  _world->SetTearingDown();
  _routines->Clear();
  _scenes->UnloadAll();
  _world->FlushDestroys();
  // Callbacks run by the unload and the destroys can start new routines, which the first Clear
  // could not end.
  _routines->Clear();
  _events.Deliver();  // late posts hold captures that must be released on this thread
  // What those posts made goes the same way, with its lifecycle, and the routines end before
  // the behaviours that own them are freed with their scenes.
  _scenes->UnloadAll();
  _world->FlushDestroys();
  _routines->Clear();
  // Scenes go first, while the scheduler and the world still exist and `current` still points
  // here, so destructors of their objects can reach all three.
  _scenes.reset();
  _routines.reset();
  _world.reset();
  ResetProcessState();
  current = nullptr;
}

Runtime& Runtime::Current() {
  if (!current) {
    std::fprintf(stderr, "engine: no Runtime is alive\n");
    std::abort();
  }
  return *current;
}

Runtime* Runtime::TryCurrent() { return current; }

// A rate of 0 becomes 1 and 5000 becomes 1000, which keeps the frame period between 1 ms and 1 s.
void Runtime::SetTargetFps(double fps) { _options.targetFps = std::clamp(fps, 1.0, 1000.0); }

void Runtime::RunFrame() {
  Clock::time_point frameStart = Clock::now();
  // Stays 0 for the first real-clock frame, which has no earlier start to measure from.
  double dt = 0;
  if (_options.manualClock) {
    // The step is used up, so a direct RunFrame on a manual clock advances game time by 0.
    dt = std::exchange(_manualStep, 0.0);
  } else if (_time.frameCount > 0) {
    // A stall of the frame's own work counts at most kMaxDeltaSeconds; a sleep of the loop
    // counts in full (a timer that waited 2 s sees 2 s pass).
    double elapsed = std::chrono::duration<double>(frameStart - _lastFrameStart).count();
    // After a 2 s sleep, 2.1 s elapsed counts in full, as the limit is 2.25; a 3 s stall without
    // sleep counts as 0.25.
    dt = std::min(elapsed, std::exchange(_sleptSeconds, 0.0) + kMaxDeltaSeconds);
  }
  _lastFrameStart = frameStart;
  AdvanceClock(dt);

  // Where the frame's time goes, for the frame-time report only.
  bool timed = _frameReportPeriod > 0;
  Clock::time_point stepStart = frameStart;
  // Each step is timed from the end of the one before, so the calls must follow the order of the
  // indices that the report prints.
  auto stepDone = [&](size_t step) {
    if (timed) {
      Clock::time_point now = Clock::now();
      _stepTimes[step] = std::chrono::duration<float, std::milli>(now - stepStart).count();
      stepStart = now;
    }
  };
  if (_inputStep) {
    _inputStep();
  }
  stepDone(0);
  DeliverEvents();
  stepDone(1);
  // A routine started in this step may already wait for the next frame; step 4 leaves it alone,
  // since its afterFrame equals the current count.
  UpdateComponents();
  stepDone(2);
  ResumeRoutines();
  stepDone(3);
  EndFrame();
  stepDone(4);
  Render();
  stepDone(5);
  _lastFrameSeconds = std::chrono::duration<double>(Clock::now() - frameStart).count();
}

void Runtime::Step(double dt) {
  // A negative step would run game time backwards, so it counts as 0.
  _manualStep = std::max(dt, 0.0);
  RunFrame();
}

void Runtime::StepFrames(int frames, double dt) {
  for (int i = 0; i < frames; ++i) {
    Step(dt);
  }
}

void Runtime::AdvanceClock(double dt) {
  _time.deltaTime = dt;
  _time.time += dt;
  ++_time.frameCount;
}

void Runtime::DeliverEvents() { _events.Deliver(); }

void Runtime::UpdateComponents() { _world->StartAndUpdate(); }

void Runtime::ResumeRoutines() { _routines->ResumeReady(); }

void Runtime::EndFrame() {
  _world->FlushDestroys();
  _scenes->LoadPending();
}

void Runtime::Render() {
  if (_renderStep) {
    _renderStep();
  }
}

void Runtime::SetClockHold(std::function<bool()> held, std::string what, Clock::duration limit) {
  _clockHeld = std::move(held);
  _clockHoldWhat = std::move(what);
  _clockHoldLimit = limit;
  // A newly installed hold gets its whole limit, even if the one before ran out.
  _clockHoldExpired = false;
}

// Waits, delivering what worker threads post, until the hold ends, Quit() or the limit.
void Runtime::HoldClock() {
  if (!_clockHeld || !_clockHeld()) {
    // The hold has ended, so the next one may again last the full limit.
    _clockHoldExpired = false;
    return;
  }
  if (_clockHoldExpired) {
    return;
  }
  // Fixed once per hold: events that wake the loop don't extend it.
  Clock::time_point deadline = Clock::now() + _clockHoldLimit;
  while (!_quitRequested && _clockHeld()) {
    if (Clock::now() >= deadline) {
      Log::Warning("Runtime: the clock waited " + SecondsText(_clockHoldLimit) + " s of real time for " +
                   _clockHoldWhat + "; it goes on");
      _clockHoldExpired = true;
      return;
    }
    // A wake need not mean that the hold is over; delivering the posts may end it or call Quit, so
    // the loop tests both again.
    _events.WaitUntil(deadline);
    DeliverEvents();
  }
}

// Of several requests the earliest wins: 40 ms and then 10 ms from now leaves 10 ms.
void Runtime::RequestFrameBy(Clock::time_point deadline) { _requestedDeadline = std::min(_requestedDeadline, deadline); }

namespace {
Runtime::Clock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<Runtime::Clock::duration>(std::chrono::duration<double>(seconds));
}
}  // namespace

// The period counts from the frame's start, so the frame's own work is part of it: at 60 fps,
// about 16.7 ms after that start.
void Runtime::RequestFrame() { RequestFrameBy(_lastFrameStart + Seconds(1.0 / _options.targetFps)); }

Runtime::Clock::time_point Runtime::NextDeadline() const {
  // Game time runs with the wall clock between frames, so what is due s game seconds after
  // this frame is due s wall seconds after it started; never sooner than one period.
  double due = std::min({_world->NextUpdateIn(), _routines->NextDueIn(), kIdleWakeSeconds});
  // At 60 fps, 0 s due gives one period, 0.5 s gives half a second, and nothing due gives
  // kIdleWakeSeconds. An explicit request may come sooner than one period.
  return std::min(_lastFrameStart + Seconds(std::max(due, 1.0 / _options.targetFps)), _requestedDeadline);
}

int Runtime::Run() {
  _frameReportStart = Clock::now();
  while (!_quitRequested) {
    if (_options.manualClock) {
      HoldClock();
      // The hold may have ended because of Quit, and then no further frame runs.
      if (!_quitRequested) {
        Step(1.0 / _options.targetFps);
      }
      continue;
    }
    RunFrame();
    RecordFrameTime(false);
    if (_quitRequested) {
      break;
    }
    Clock::time_point deadline = NextDeadline();
    // NextDeadline has just used the requests. Kept on, a deadline in the past would stop the loop
    // from ever sleeping again.
    _requestedDeadline = Clock::time_point::max();
    Clock::time_point sleepStart = Clock::now();
    if (deadline > sleepStart) {
      if (_waitStep) {
        _waitStep(deadline);
      } else {
        _events.WaitUntil(deadline);
      }
    }
    // Measured rather than taken from the deadline, because a post or Quit can end the wait early.
    // RunFrame adds it to the game time it allows.
    _sleptSeconds = std::chrono::duration<double>(Clock::now() - sleepStart).count();
  }
  RecordFrameTime(true);
  return _exitCode;
}

void Runtime::SetFrameTimeReport(double periodSeconds) {
  _frameReportPeriod = std::max(periodSeconds, 0.0);
  _frameTimes.clear();
  _frameReportStart = Clock::now();
}

void Runtime::RecordFrameTime(bool flush) {
  if (_frameReportPeriod <= 0) {
    return;
  }
  if (!flush) {
    float milliseconds = static_cast<float>(_lastFrameSeconds * 1000.0);
    _frameTimes.push_back(milliseconds);
    // The step times are copied now because the next frame overwrites them.
    if (milliseconds > _longestFrame) {
      _longestFrame = milliseconds;
      _longestSteps = _stepTimes;
    }
  }
  Clock::time_point now = Clock::now();
  double span = std::chrono::duration<double>(now - _frameReportStart).count();
  // The empty test also protects the percentiles below, which index the last element. A flush
  // reports a period that isn't yet full.
  if (_frameTimes.empty() || (!flush && span < _frameReportPeriod)) {
    return;
  }
  std::vector<float> sorted = std::exchange(_frameTimes, {});
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double fraction) {
    // With 10 frames, p50 reads index 5 and p99 index 9; with one frame both read index 0. The min
    // keeps the index in range.
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(fraction * static_cast<double>(sorted.size())))];
  };
  char line[160];
  std::snprintf(line, sizeof line, "frame times: %zu frames in %.1f s, p50 %.2f ms, p99 %.2f ms, max %.2f ms",
                sorted.size(), span, at(0.50), at(0.99), sorted.back());
  Log::Info(line);
  const auto& s = _longestSteps;
  std::snprintf(line, sizeof line,
                "frame steps of the longest: input %.2f, events %.2f, update %.2f, routines %.2f, end %.2f, "
                "render %.2f ms",
                s[0], s[1], s[2], s[3], s[4], s[5]);
  Log::Info(line);
  // Below any real duration, so the first frame of the next period becomes its longest.
  _longestFrame = -1;
  _frameReportStart = now;
}

void Runtime::Quit(int exitCode) {
  // The code is stored before the flag, so a thread that sees the flag also sees this code. The
  // wake comes last: earlier, the loop could wake, find no request and sleep again.
  _exitCode = exitCode;
  _quitRequested = true;
  _events.Wake();
}

}  // namespace engine
