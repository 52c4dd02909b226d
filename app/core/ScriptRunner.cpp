/*
 * Each frame the input step calls Feed, which polls the command under way and then begins further
 * commands until one needs another frame. A command that spans frames leaves a closure in
 * _ongoing; its Progress says whether the script may move on, and an error from a beginning or a
 * poll ends the run through Fail. A waitfor also stores the fields of its matched line, which a
 * later click can put into its argument. Finish drops the closure and the log capture, and from
 * then on Feed does nothing.
 */
#include "app/core/ScriptRunner.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "app/core/ComponentFinder.h"
#include "app/core/ScreenshotFile.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Graphics.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIRenderer.h"

namespace app {

namespace {

using Kind = ScriptCommand::Kind;
// Ten steps of 0.1 add up to 0.9999999999999999, so a plain comparison with 1.0 would cost one
// frame more.
constexpr double kTimeSlack = 1e-9;           // seconds; sums of 1 / fps steps are not exact
// Compared as a bare prefix, so a line from elsewhere that begins with these letters is skipped
// too.
constexpr const char* kOwnPrefix = "script";  // the runner's own log lines, which waitfor skips
constexpr const char* kScreen = "Screen";     // tap's pseudo-type: the whole screen

// Seconds as a script writes them: "0.2", "30".
std::string SecondsText(double seconds) {
  // Stream formatting drops trailing zeros: 30.0 gives "30", where std::to_string would give
  // "30.000000".
  std::ostringstream text;
  text << seconds;
  return text.str();
}

}  // namespace

ScriptRunner::ScriptRunner(Script script, Options options)
    : _script(std::move(script)), _options(options), _log(std::make_unique<engine::LogCapture>()) {}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::InstallInputStep(engine::Runtime& runtime, engine::Graphics* graphics, engine::EventSystem& events) {
  _graphics = graphics;
  if (graphics) {
    engine::InstallGraphics(runtime, *graphics);  // its wait step; the input step is ours
  }
  runtime.SetInputStep([this, graphics, &events, &runtime] {
    // The pointer is compared before it is used, so graphics that are no longer current are not
    // pumped.
    if (graphics && engine::Graphics::Current() == graphics) {
      graphics->PumpEvents();
    } else {
      engine::Input::BeginFrame();
    }
    Feed();
    // A running script drives the frames: the next one at the target rate, or when its wait
    // ends (a loop that sleeps on a still screen would not come back for it).
    if (!_finished) {
      // Feed has just set _waitLeft for this frame. With "wait 5" the next frame is asked for in 5
      // seconds; if another one comes after 2, the poll leaves 3 and the request is made again
      // with that.
      if (_waitLeft > 0) {
        runtime.RequestFrameBy(engine::Runtime::Clock::now() +
                               std::chrono::duration_cast<engine::Runtime::Clock::duration>(
                                   std::chrono::duration<double>(_waitLeft)));
      } else {
        runtime.RequestFrame();
      }
    }
    events.Process();
  });
}

void ScriptRunner::Feed() {
  // Only a wait sets this again, so the time left of an earlier one cannot delay the frames of the
  // commands after it.
  _waitLeft = 0;
  if (_finished || !ContinueOngoing()) {
    return;
  }
  // Several commands can begin in one frame: a screenshot, counters and a "wait 0" run through
  // together, and a tap after them ends the loop until the next frame.
  while (_next < _script.size()) {
    if (!BeginNext()) {
      return;
    }
  }
  // Reached once the last command is done, not when it begins; an empty script gets here in its
  // first frame. If a window stays open, _finished also stops the script's frame requests.
  engine::Log::Info("script: finished");
  bool window = _graphics && engine::Graphics::Current() == _graphics && !_graphics->headless();
  Finish(0, !window);
}

// True means that nothing is under way any more, so the next command may begin in this same frame.
bool ScriptRunner::ContinueOngoing() {
  if (!_ongoing) {
    return true;
  }
  auto progress = _ongoing();
  if (!progress) {
    // _next has already moved past the command under way, so its line number comes from
    // _ongoingLine.
    Fail(_ongoingLine, progress.error());
    return false;
  }
  if (progress.value() == Progress::Running) {
    return false;
  }
  _ongoing = nullptr;
  return true;
}

bool ScriptRunner::BeginNext() {
  // Advanced before the command runs, so each command begins once. The reference stays valid
  // because the script is not changed after construction.
  const ScriptCommand& command = _script[_next++];
  _ongoing = nullptr;
  auto progress = Begin(command);
  if (!progress) {
    Fail(command.line, progress.error());
    return false;
  }
  // Quit reports Done, so without the _finished test the loop would go on to the commands after
  // it.
  if (_finished || progress.value() == Progress::Running) {
    _ongoingLine = command.line;
    return false;  // quit, or the command goes on in the next frames
  }
  // A "wait 0" sets its closure and still returns Done; dropping it keeps _ongoing empty between
  // commands.
  _ongoing = nullptr;
  return true;
}

// A command that returns Running must have set _ongoing, since ContinueOngoing takes an empty one
// to mean that the command is over.
engine::Result<ScriptRunner::Progress> ScriptRunner::Begin(const ScriptCommand& command) {
  switch (command.kind) {
    case Kind::Wait: {
      double start = engine::Time::time();
      double seconds = command.seconds;
      // "wait 0.2" begun at 1.0 with frames 0.1 apart has 0.1 left at 1.1 and is done at 1.2. Each
      // poll also renews _waitLeft, which Feed has zeroed.
      _ongoing = [this, start, seconds]() -> engine::Result<Progress> {
        _waitLeft = seconds - (engine::Time::time() - start);
        return _waitLeft - kTimeSlack <= 0 ? Progress::Done : Progress::Running;
      };
      _waitLeft = seconds;
      return seconds <= 0 ? Progress::Done : Progress::Running;
    }
    case Kind::Frames: {
      // The count sits behind a pointer so that the closure can lower it and its copies share it.
      // "frames 2" begun in frame 10 is Running in 11 and Done in 12, where the next command
      // begins.
      auto left = std::make_shared<int>(command.frames);
      _ongoing = [left]() -> engine::Result<Progress> { return --*left <= 0 ? Progress::Done : Progress::Running; };
      return command.frames <= 0 ? Progress::Done : Progress::Running;
    }
    case Kind::WaitFor: return BeginWaitFor(command);
    case Kind::Click:
    case Kind::Hold: return BeginClick(command);
    case Kind::Tap:
    case Kind::Press:
    case Kind::Drag:
    case Kind::Release: return BeginPointer(command);
    case Kind::Wheel: return BeginWheel(command);
    case Kind::Key: return BeginKey(command);
    case Kind::Screenshot: return Screenshot(command);
    case Kind::Counters:
      LogCounters();
      return Progress::Done;
    case Kind::Quit:
      engine::Log::Info("script: quit at line " + std::to_string(command.line));
      Finish(0, true);
      return Progress::Done;
  }
  return Progress::Done;
}

engine::Result<ScriptRunner::Progress> ScriptRunner::BeginWaitFor(const ScriptCommand& command) {
  // The line may have been written before this command began, so the stored lines are searched at
  // once.
  if (FindLogLine(command.text)) {
    return Progress::Done;
  }
  double engineStart = engine::Time::time();
  auto wallStart = std::chrono::steady_clock::now();
  _ongoing = [this, command, engineStart, wallStart]() -> engine::Result<Progress> {
    // Looked for before the limit is tested, so a line that arrives in the very last frame still
    // counts.
    if (FindLogLine(command.text)) {
      return Progress::Done;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    double game = engine::Time::time() - engineStart;
    if (wall >= command.seconds && game + kTimeSlack >= command.seconds) {
      return engine::Failure{"waitfor: no log line containing \"" + command.text + "\" within " +
                             SecondsText(command.seconds) + " seconds"};
    }
    return Progress::Running;
  };
  return Progress::Running;
}

bool ScriptRunner::FindLogLine(const std::string& text) {
  // Lines are moved into the runner's own queue in order of arrival, since one that does not match
  // now may be what a later waitfor looks for.
  for (engine::LogEntry& entry : _log->Take()) {
    if (!entry.text.starts_with(kOwnPrefix)) {
      _unmatchedLines.push_back(std::move(entry.text));
    }
  }
  auto match = std::find_if(_unmatchedLines.begin(), _unmatchedLines.end(),
                            [&text](const std::string& line) { return line.find(text) != std::string::npos; });
  if (match == _unmatchedLines.end()) {
    return false;
  }
  // Replaced only on a match, so a search that finds nothing leaves the earlier fields in place.
  _matchedFields.clear();
  // "asks" on the line "ParentGate asks 7 x 8" gives the fields "7", "x" and "8". A text that
  // stops inside a word leaves the rest of that word as the first field.
  std::istringstream rest(match->substr(match->find(text) + text.size()));
  for (std::string field; rest >> field;) {
    _matchedFields.push_back(field);
  }
  // Comes last because `match` points into the queue. The matched line goes too, so one line
  // cannot satisfy two waitfors.
  _unmatchedLines.erase(_unmatchedLines.begin(), std::next(match));
  return true;
}

// "%1" .. "%9" in `argument` become the fields (split at spaces) that followed the text of the
// last waitfor on its matched line: "waitfor ParentGate asks" then "click ParentGate.OnGateKey(%1)".
engine::Result<std::optional<std::string>> ScriptRunner::Substitute(const std::optional<std::string>& argument) const {
  if (!argument || argument->find('%') == std::string::npos) {
    return argument;
  }
  std::string result;
  for (size_t i = 0; i < argument->size(); ++i) {
    char c = (*argument)[i];
    // A '%' at the end or before anything but 1 to 9 stays as written, as in "50%" or "%0".
    if (c != '%' || i + 1 >= argument->size() || (*argument)[i + 1] < '1' || (*argument)[i + 1] > '9') {
      result += c;
      continue;
    }
    // '1' becomes index 0, and the digit is consumed here. One digit is read, so "%12" is the
    // first field followed by "2".
    auto field = static_cast<size_t>((*argument)[++i] - '1');
    if (field >= _matchedFields.size()) {
      return engine::Failure{"click: %" + std::to_string(field + 1) + " names no field of the last waitfor's line (" +
                             std::to_string(_matchedFields.size()) + " fields)"};
    }
    // The field is appended unscanned, so a '%' inside it is not expanded again.
    result += _matchedFields[field];
  }
  return std::optional<std::string>(result);
}

engine::Result<ScriptRunner::Progress> ScriptRunner::BeginClick(const ScriptCommand& command) {
  auto argument = Substitute(command.argument);
  if (!argument) {
    return engine::Failure{argument.error()};
  }
  auto button = ComponentFinder::FindButton(command.text, argument.value());
  if (!button) {
    return engine::Failure{button.error()};
  }
  // The closures keep this point and not the button, so the release lands where the press did even
  // if the button moves or goes away meanwhile.
  engine::Vector2 centre = ComponentFinder::CentreOf(*button.value());
  if (command.kind == Kind::Hold) {
    engine::Input::PointerDown(centre);
    _ongoing = HoldThenRelease(command.seconds, [centre] { engine::Input::PointerUp(centre); });
    return Progress::Running;
  }
  return PressAndRelease(centre);
}

// Runs `release` in the first frame at least `seconds` of engine time after this one (the next
// frame when that is 0), and is done in the frame after.
ScriptRunner::Ongoing ScriptRunner::HoldThenRelease(double seconds, std::function<void()> release) {
  double start = engine::Time::time();
  auto released = std::make_shared<bool>(false);
  return [start, seconds, released, release = std::move(release)]() -> engine::Result<Progress> {
    if (*released) {
      return Progress::Done;
    }
    // Held for 0.5 from 2.0 with frames 0.1 apart: Running up to 2.4, released at 2.5, done at
    // 2.6.
    if (engine::Time::time() - start + kTimeSlack < seconds) {
      return Progress::Running;
    }
    release();
    *released = true;
    // Still Running, so the release is processed in this frame before another command can act.
    return Progress::Running;
  };
}

// A component by type or, for press, drag and release, a button by its handler
// ("BaseContentsUI.OnLock"), so that a press can be held across other commands.
engine::Result<engine::Component*> ScriptRunner::FindPointerTarget(const ScriptCommand& command) {
  // The component type is tried first, so a text that fits both a component and a button means the
  // component.
  auto component = ComponentFinder::FindActive(command.text);
  if (component || command.kind == Kind::Tap) {
    return component;
  }
  auto button = ComponentFinder::FindButton(command.text, std::nullopt);
  if (!button) {
    // Both lookups failed, and the message gives both reasons.
    return engine::Failure{component.error() + "; " + button.error()};
  }
  return static_cast<engine::Component*>(button.value());
}

engine::Result<ScriptRunner::Progress> ScriptRunner::BeginPointer(const ScriptCommand& command) {
  if (command.kind == Kind::Tap && command.text == kScreen) {
    // Wherever the point is, as a finger that does not aim: no check of what it reaches.
    engine::Vector2 point{command.fraction.x * float(engine::Screen::width()),
                          command.fraction.y * float(engine::Screen::height())};
    // A fraction of 1 would land just past the last pixel: on a width of 1280 it gives 1280, which
    // becomes 1279.
    point.x = std::min(point.x, float(engine::Screen::width() - 1));
    point.y = std::min(point.y, float(engine::Screen::height() - 1));
    return PressAndRelease(point);
  }
  auto component = FindPointerTarget(command);
  if (!component) {
    return engine::Failure{component.error()};
  }
  // Only tap uses both fractions; press, drag and release take theirs across the width, at half
  // height.
  engine::Vector2 fraction = command.kind == Kind::Tap ? command.fraction : engine::Vector2{command.fraction.x, 0.5f};
  auto point = ComponentFinder::PointOf(*component.value(), fraction);
  if (!point) {
    return engine::Failure{point.error()};
  }
  // Only the commands that put the pointer down are checked for cover; drag and release send their
  // event to the point whatever lies there.
  if (command.kind == Kind::Tap || command.kind == Kind::Press) {
    if (auto reaches = ComponentFinder::CheckReaches(*component.value(), point.value()); !reaches) {
      return engine::Failure{reaches.error()};
    }
  }
  switch (command.kind) {
    case Kind::Tap: return PressAndRelease(point.value());
    case Kind::Press: engine::Input::PointerDown(point.value()); break;
    case Kind::Drag: engine::Input::PointerMove(point.value()); break;
    default: engine::Input::PointerUp(point.value()); break;
  }
  // Done at its first poll, which keeps the next command out of the frame that handles this event.
  _ongoing = []() -> engine::Result<Progress> { return Progress::Done; };
  return Progress::Running;
}

engine::Result<ScriptRunner::Progress> ScriptRunner::BeginWheel(const ScriptCommand& command) {
  auto component = ComponentFinder::FindActive(command.text);
  if (!component) {
    return engine::Failure{component.error()};
  }
  auto point = ComponentFinder::PointOf(*component.value(), {0.5f, 0.5f});
  if (!point) {
    return engine::Failure{point.error()};
  }
  if (auto reaches = ComponentFinder::CheckReaches(*component.value(), point.value()); !reaches) {
    return engine::Failure{reaches.error()};
  }
  engine::Input::PointerScroll(point.value(), command.scroll);
  _ongoing = []() -> engine::Result<Progress> { return Progress::Done; };
  return Progress::Running;
}

engine::Result<ScriptRunner::Progress> ScriptRunner::PressAndRelease(engine::Vector2 point) {
  engine::Input::PointerDown(point);
  auto released = std::make_shared<bool>(false);
  _ongoing = [point, released]() -> engine::Result<Progress> {
    if (*released) {
      return Progress::Done;
    }
    engine::Input::PointerUp(point);
    *released = true;
    return Progress::Running;
  };
  return Progress::Running;
}

engine::Result<ScriptRunner::Progress> ScriptRunner::BeginKey(const ScriptCommand& command) {
  engine::KeyCode key = command.key;
  engine::Input::SetKey(key, true);
  _ongoing = HoldThenRelease(command.seconds, [key] { engine::Input::SetKey(key, false); });
  return Progress::Running;
}

engine::Result<ScriptRunner::Progress> ScriptRunner::Screenshot(const ScriptCommand& command) {
  if (!_graphics || engine::Graphics::Current() != _graphics) {
    return engine::Failure{"screenshot: there is no screen to take it from"};
  }
  std::filesystem::path file = command.text;
  // Passed so that a failure does not throw. It is not read: a folder that could not be made shows
  // up as a failed save below.
  std::error_code error;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), error);
  }
  // Commands run in the input step, so the scene is drawn here for the picture.
  engine::UIRenderer::Render(*_graphics, _options.clear);
  // The callback writes to the path it is handed, not to `file` itself.
  auto saved = SaveScreenshotFile(
      file, [this](const std::filesystem::path& temporary) { return _graphics->SaveScreenshot(temporary); });
  if (!saved) {
    return engine::Failure{"screenshot: " + file.string() + " could not be written: " + saved.error()};
  }
  engine::Log::Info("script: screenshot " + file.string());
  return Progress::Done;
}

void ScriptRunner::LogCounters() {
  char line[160];
  for (engine::VideoPlayer* player : engine::FindObjectsOfType<engine::VideoPlayer>()) {
    // Output is cut to the buffer, so a very long object name costs the values at the end. A
    // player that is not prepared reports a rate of 0.000.
    std::snprintf(line, sizeof line, "script: counters %s time=%.3f shown=%llu dropped=%llu rate=%.3f",
                  player->sceneObject().name().c_str(), engine::Time::time(),
                  static_cast<unsigned long long>(player->presentedFrames()),
                  static_cast<unsigned long long>(player->droppedFrames()), player->isPrepared() ? player->frameRate() : 0.0);
    engine::Log::Info(line);
  }
}

void ScriptRunner::Fail(int line, const std::string& message) {
  // failed() tests this string for being non-empty, and the prefix makes it so even when `message`
  // is empty.
  _error = "script line " + std::to_string(line) + ": " + message;
  engine::Log::Error(_error);
  Finish(2, true);
}

// Not called from inside a closure: clearing _ongoing would destroy the closure while it runs.
void ScriptRunner::Finish(int exitCode, bool quit) {
  _finished = true;
  _ongoing = nullptr;
  // FindLogLine uses _log unchecked; the _finished test in Feed keeps it from being reached after
  // this.
  _log.reset();
  if (quit) {
    engine::Runtime::Current().Quit(exitCode);
  }
}

}  // namespace app
