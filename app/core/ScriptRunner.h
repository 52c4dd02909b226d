#pragma once
// ScriptRunner: runs a parsed automation script (ScriptParser.h) against whatever scene is
// loaded, one frame at a time, through the same paths a person uses: pointer and key events go
// into engine::Input in the frame's input step, right after the window's event pump and before
// the EventSystem handles them.
//
// Timing, per command:
//   wait, frames, waitfor   hold the script for that many engine seconds, frames, or until the
//                           log line comes; the next command runs in the frame that ends them
//   click, tap, key         press in one frame, release in the next; the next command runs in
//                           the frame after the release, so the effects of both are done
//   hold, key SECONDS       press in one frame, release in the first frame SECONDS of engine
//                           time later (held through the frames between), then as above
//   press, drag, release,   one pointer event (wheel: a scroll at the component's centre); the
//   wheel                   next command runs in the next frame
//   screenshot              at once: the scene as composed now (the state after the last frame)
//   quit                    Runtime::Quit(0)
// waitfor's time limit counts on the engine's clock and on the wall clock and expires when
// both have passed it: a lockstep run, whose engine clock races ahead, still gives the network
// and file work that many real seconds.
//
// waitfor sees the log lines written from the runner's construction on, except the runner's own
// lines (they begin with "script").
//
// A command that cannot run (no such target, target not active or covered, a waitfor that timed
// out, a screenshot that cannot be written) logs "script line N: message" as an error and quits
// the runtime with exit code 2. When the script ends without quit, a headless run (or one
// without graphics) quits with 0, while a window stays open for its user.
// Main thread only.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ScriptCommand.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Result.h"

namespace engine {
class Component;
class EventSystem;
class Graphics;
class Runtime;
}  // namespace engine

namespace app {

class ScriptRunner {
 public:
  struct Options {
    engine::Color clear = engine::Color::Black();  // the screen's clear colour, for screenshots
  };

  ScriptRunner(Script script, Options options);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Makes the runtime's input step: `graphics`' event pump (while it is current), this script's
  // frame (Feed), then `events`' pointer handling; with graphics, also its wait step. Without
  // graphics the step starts Input's frame itself. The runner and `events` must outlive the
  // runtime's use of the step.
  void InstallInputStep(engine::Runtime& runtime, engine::Graphics* graphics, engine::EventSystem& events);

  // Runs the script's part of this frame. Called by the installed input step.
  void Feed();

  bool finished() const { return _finished; }
  bool failed() const { return !_error.empty(); }
  // "script line N: message" of the failure; empty when none.
  const std::string& error() const { return _error; }

 private:
  // What a command asks of the frames after the one it began in.
  enum class Progress { Running, Done };
  using Ongoing = std::function<engine::Result<Progress>()>;

  // False when this frame's part of the script is over.
  bool ContinueOngoing();
  bool BeginNext();
  engine::Result<Progress> Begin(const ScriptCommand& command);
  engine::Result<Progress> BeginWaitFor(const ScriptCommand& command);
  engine::Result<Progress> BeginClick(const ScriptCommand& command);
  engine::Result<Progress> BeginPointer(const ScriptCommand& command);
  static engine::Result<engine::Component*> FindPointerTarget(const ScriptCommand& command);
  engine::Result<Progress> BeginWheel(const ScriptCommand& command);
  engine::Result<Progress> BeginKey(const ScriptCommand& command);
  // A click's argument with %1 .. %9 replaced (Substitute in the .cpp).
  engine::Result<std::optional<std::string>> Substitute(const std::optional<std::string>& argument) const;
  engine::Result<Progress> Screenshot(const ScriptCommand& command);
  // One line per active video player: its shown and dropped pictures since its last Prepare.
  static void LogCounters();
  // Down now, up in the next frame, the next command in the frame after.
  engine::Result<Progress> PressAndRelease(engine::Vector2 point);
  static Ongoing HoldThenRelease(double seconds, std::function<void()> release);
  bool FindLogLine(const std::string& text);
  void Fail(int line, const std::string& message);
  void Finish(int exitCode, bool quit);

  Script _script;
  Options _options;
  size_t _next = 0;  // index of the next command to begin
  Ongoing _ongoing;  // the command under way, if any
  int _ongoingLine = 0;
  std::unique_ptr<engine::LogCapture> _log;
  // Log lines (not the runner's own) written after the line the last waitfor matched; the
  // lines up to a match are dropped, so a long run keeps only what a later waitfor may need.
  std::deque<std::string> _unmatchedLines;
  // The fields after the text on the line the last waitfor matched, for %1 .. %9.
  std::vector<std::string> _matchedFields;
  engine::Graphics* _graphics = nullptr;
  bool _finished = false;
  double _waitLeft = 0;  // engine seconds left of a running `wait`; 0 for other commands
  std::string _error;
};

}  // namespace app
