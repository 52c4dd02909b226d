// Automation scripts (--script FILE): any bytes through ScriptParser::Parse.
//
// A refusal is "script line N: ..." with N a line of the text; an accepted script holds only
// commands whose values are within the ranges the format allows, in line order. A comment line
// put in front changes nothing but the line numbers (one more), and with no carriage return in
// the text, CRLF line ends read the same as LF ones.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "app/core/ScriptParser.h"

namespace {

using app::Script;
using app::ScriptCommand;
using fuzz_support::Check;
using fuzz_support::LineCount;
using fuzz_support::RefusedLine;
using Kind = ScriptCommand::Kind;

constexpr double kMaxSeconds = 24 * 3600;  // the format's longest wait, seconds
constexpr int kMaxFrames = 10'000'000;

constexpr std::string_view kRefusal = "script line ";

bool IsFraction(float value) { return value >= 0 && value <= 1; }

// The values one command may hold, by its kind.
void CheckCommand(const ScriptCommand& command) {
  const std::string where = "line " + std::to_string(command.line) + ": ";
  switch (command.kind) {
    case Kind::Wait:
      Check(command.seconds >= 0 && command.seconds <= kMaxSeconds, where + "wait within 0..a day");
      break;
    case Kind::WaitFor:
      Check(command.seconds > 0 && command.seconds <= kMaxSeconds, where + "waitfor limit within (0, a day]");
      Check(!command.text.empty(), where + "waitfor has a text");
      break;
    case Kind::Frames: Check(command.frames >= 0 && command.frames <= kMaxFrames, where + "frames in range"); break;
    case Kind::Hold:
      Check(command.seconds >= 0 && command.seconds <= kMaxSeconds, where + "hold within 0..a day");
      [[fallthrough]];
    case Kind::Click:
      Check(command.text.find('.') != std::string::npos, where + "click names Type.Handler: " + command.text);
      break;
    case Kind::Tap:
      Check(IsFraction(command.fraction.x) && IsFraction(command.fraction.y), where + "tap within the component");
      [[fallthrough]];
    case Kind::Press:
      Check(IsFraction(command.fraction.x), where + "press within the component");
      [[fallthrough]];
    case Kind::Drag:
    case Kind::Release: Check(!command.text.empty(), where + "a pointer command names a type"); break;
    case Kind::Wheel:
      Check(!command.text.empty() && std::fabs(command.scroll.x) <= 100 && std::fabs(command.scroll.y) <= 100,
            where + "a wheel names a type and at most 100 notches");
      break;
    case Kind::Key:
      Check(command.key != engine::KeyCode::None, where + "a key is known");
      Check(command.seconds >= 0 && command.seconds <= kMaxSeconds, where + "a key is held within 0..a day");
      break;
    case Kind::Screenshot: Check(!command.text.empty(), where + "a screenshot names a file"); break;
    case Kind::Counters:
    case Kind::Quit: break;
  }
}

// A refusal names a line of the text; an accepted script is in line order with sound values.
void CheckOutcome(const engine::Result<Script>& parsed, std::string_view text) {
  const size_t lines = LineCount(text);
  if (!parsed.ok()) {
    const std::string& error = parsed.error();
    const size_t line = RefusedLine(error, kRefusal, ": ");
    Check(line >= 1 && line <= lines, "a refusal names a line of the text: " + error);
    Check(!error.ends_with(": "), "a refusal says why: " + error);
    return;
  }
  int previous = 0;
  for (const ScriptCommand& command : parsed.value()) {
    Check(command.line > previous && size_t(command.line) <= lines, "commands are in line order");
    previous = command.line;
    CheckCommand(command);
  }
}

// `parsed` with every line number one more, as it reads behind a comment line.
engine::Result<Script> ShiftedByOneLine(const engine::Result<Script>& parsed) {
  if (!parsed.ok()) {
    const std::string& error = parsed.error();
    const size_t line = RefusedLine(error, kRefusal, ": ");
    return engine::Failure{std::string(kRefusal) + std::to_string(line + 1) + error.substr(error.find(':'))};
  }
  Script shifted = parsed.value();
  for (ScriptCommand& command : shifted) {
    ++command.line;
  }
  return shifted;
}

bool SameOutcome(const engine::Result<Script>& a, const engine::Result<Script>& b) {
  if (a.ok() != b.ok()) {
    return false;
  }
  return a.ok() ? a.value() == b.value() : a.error() == b.error();
}

std::string WithCrlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz_support::AsText(data, size);
  engine::Result<Script> parsed = app::ScriptParser::Parse(text);
  CheckOutcome(parsed, text);
  if (text.starts_with("\xEF\xBB\xBF")) {
    return 0;  // a byte-order mark counts only at the very start
  }
  const std::string behindComment = "# set-up\n" + std::string(text);
  Check(SameOutcome(app::ScriptParser::Parse(behindComment), ShiftedByOneLine(parsed)),
        "a comment line in front changes only the line numbers");
  if (text.find('\r') == std::string_view::npos) {
    Check(SameOutcome(app::ScriptParser::Parse(WithCrlf(text)), parsed), "CRLF line ends read as LF ones");
  }
  return 0;
}
