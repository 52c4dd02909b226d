#pragma once
// ScriptParser: reads an automation script. The format, one command per line:
//
//   # a comment, to the end of the line; blank lines are ignored
//   wait SECONDS                  run frames until SECONDS of engine time have passed
//   frames N                      run N frames
//   waitfor TEXT [SECONDS]        run frames until a log line containing TEXT is written after
//                                 the line the previous waitfor matched (the first: after the
//                                 script started); fails after SECONDS (default 30)
//   click Type.Handler            press and release at the centre of the active, interactable
//   click Type.Handler(ARG)       button bound to that handler (with that text argument)
//   hold Type.Handler[(ARG)] S    the same press, released after S seconds of engine time
//   tap Type [FX FY]              press and release at a point of the first active component
//                                 of that type (default its centre); "tap Screen FX FY" at a
//                                 point of the whole screen, whatever is there
//   press Type FX                 pointer down / move / up at fraction FX of the component's
//   drag Type FX                  width, at its vertical centre; Type may also be a button's
//   release Type FX               Type.Handler (a press held across other commands)
//   key NAME [SECONDS]            pressed in one frame, released in the next, or held SECONDS
//                                 of engine time: escape (also "back"), space, return, left,
//                                 right, up, down, f, l, q, home, end, media_playpause,
//                                 media_next, media_previous
//   screenshot FILE               the composed frame as a PNG (relative to the working folder)
//   quit                          end the app with exit code 0
//
// Details:
//  - Fields are separated by spaces or tabs. A field may be written in double quotes to hold
//    spaces or a '#' ("my shot.png"); inside quotes \" is a quote and \\ a backslash.
//  - waitfor: TEXT is the rest of the line, spaces included. Its last field is taken as SECONDS
//    when it is a number, so a text that ends in a number is written in quotes:
//    waitfor "episode 13" or waitfor "episode 13" 60.
//  - Type is a component's class name without namespace (VideoPlayerBackground) or its full
//    dotted name (UXUI.VideoPlayerBackground); Type.Handler names a handler the same way. ARG is
//    the text between the parentheses, taken as it stands (spaces included); without
//    parentheses a button bound to the handler with any argument will do.
//  - FX and FY are fractions of the component's rectangle, 0..1, with (0, 0) its bottom-left
//    corner: FY counts from the bottom, like the engine's screen coordinates. drag and release
//    take any FX (beyond 0..1 is past the component's ends).
//  - Command names are lower case; key names are matched in any case.
//
// The whole file is parsed before anything runs; the first bad line fails it with
// "script line N: message". Any thread.

#include <filesystem>
#include <string_view>

#include "app/core/ScriptCommand.h"
#include "engine/core/Result.h"

namespace app {

class ScriptParser {
 public:
  static constexpr double kDefaultWaitForSeconds = 30;

  // Parses a script's text.
  static engine::Result<Script> Parse(std::string_view text);
  // Reads and parses a script file; "script FILE: cannot be read (...)" when it cannot be read.
  static engine::Result<Script> Load(const std::filesystem::path& file);
  // The key of a key name (the list above; also "enter" for return), in any case;
  // KeyCode::None when unknown.
  static engine::KeyCode KeyNamed(std::string_view name);
};

}  // namespace app
