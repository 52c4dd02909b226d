#pragma once
// One line of an automation script, parsed (ScriptParser.h reads the format; ScriptRunner.h runs
// it). A plain value; any thread.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Math.h"

namespace app {

struct ScriptCommand {
  enum class Kind { Wait, Frames, WaitFor, Click, Hold, Tap, Press, Drag, Release, Wheel, Key, Screenshot, Counters, Quit };

  Kind kind = Kind::Quit;
  int line = 0;                                 // 1-based line of the script file
  double seconds = 0;                           // wait: engine seconds; waitfor: the time limit;
                                                // hold, key: engine seconds held (key: 0, one frame)
  int frames = 0;                               // frames
  std::string text{};                           // waitfor: the text; click, hold: "Type.Handler"; tap, press,
                                                // drag, release: the type; screenshot: the file
  std::optional<std::string> argument{};        // click, hold: the handler's text argument, when given;
                                                // in a click, %1 .. %9 stand for fields of the last
                                                // waitfor's line
  engine::Vector2 fraction{0.5f, 0.5f};         // tap, press, drag, release: the point as fractions of
                                                // the component's rectangle, (0, 0) its bottom left
  engine::Vector2 scroll{};                     // wheel: notches, +x right, +y up
  engine::KeyCode key = engine::KeyCode::None;  // key

  bool operator==(const ScriptCommand&) const = default;
};

using Script = std::vector<ScriptCommand>;

}  // namespace app
