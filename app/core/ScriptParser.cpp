/*
 * Turns script text into a list of ScriptCommand values, or into one message for the first line
 * that will not parse. Parse cuts the text into lines; ParseLine splits a line into tokens, looks
 * the first up in the Commands table and lets a LineParser check the rest and fill the command in
 * place. Inside LineParser nullopt means success and a string is the complaint, which gains the
 * usage, the command's name and the line number on its way out. Tokens keep their offsets, so
 * waitfor, click and hold can take raw text, spaces intact.
 */
#include "app/core/ScriptParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "engine/data/SmallFile.h"

namespace app {

namespace {

using Kind = ScriptCommand::Kind;

constexpr double kMaxSeconds = 24 * 3600;  // a day: more is a mistake, not a test
constexpr int kMaxFrames = 10'000'000;

// For a quoted field, text holds the content with its escapes resolved, while begin and end span
// the quotes too. The flag is kept because a quoted field is treated differently as a command name
// and as waitfor's text.
struct Token {
  std::string text{};
  bool quoted = false;
  size_t begin = 0;  // offsets in the line, for commands that take the raw rest of the line
  size_t end = 0;
};

// The fields of one line, up to a '#' outside quotes; a failure for an unclosed quote.
engine::Result<std::vector<Token>> Tokenise(std::string_view line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    if (line[i] == '#') {
      break;
    }
    Token token{.begin = i};
    if (line[i] == '"') {
      token.quoted = true;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        // A backslash before any other character stays as it is, so "a\b" keeps all three
        // characters.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          ++i;
        }
        token.text += line[i];
      }
      // The loop above stops either on the closing quote or at the end of the line; the latter
      // means the quote was left open. Columns in the message count from 1.
      if (i >= line.size()) {
        return engine::Failure{"the quote that opens at column " + std::to_string(token.begin + 1) + " is not closed"};
      }
      ++i;
    } else {
      // A '#' ends an unquoted field even without a space before it: shot#1.png gives the field
      // shot, and the rest is a comment. A quote in the middle of such a field is an ordinary
      // character.
      for (; i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#'; ++i) {
        token.text += line[i];
      }
    }
    token.end = i;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// The whole text must be the number: "5s" fails because parsing stops before the s. from_chars
// also reads "inf" and "nan", which the isfinite test turns away, and it takes no leading plus
// sign.
std::optional<double> Number(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The casts matter, as the ctype functions are undefined for negative values, which a plain char
// can hold for bytes outside ASCII.
bool IsIdentifier(std::string_view part) {
  if (part.empty() || std::isdigit(static_cast<unsigned char>(part.front()))) {
    return false;
  }
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Identifiers joined by dots, at least `minParts` of them.
bool IsDottedName(std::string_view name, size_t minParts) {
  // Each pass checks the piece up to the next dot. "UXUI.VideoPlayerBackground" counts 2 parts,
  // while "A..B" and "A." fail on an empty piece.
  size_t parts = 0;
  size_t start = 0;
  for (;;) {
    size_t dot = name.find('.', start);
    if (!IsIdentifier(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) {
      return false;
    }
    ++parts;
    if (dot == std::string_view::npos) {
      return parts >= minParts;
    }
    start = dot + 1;
  }
}

struct Usage {
  Kind kind;
  const char* text;
};

const std::map<std::string, Usage, std::less<>>& Commands() {
  static const std::map<std::string, Usage, std::less<>> commands{
      {"wait", {Kind::Wait, "wait SECONDS"}},
      {"frames", {Kind::Frames, "frames N"}},
      {"waitfor", {Kind::WaitFor, "waitfor TEXT [SECONDS]"}},
      {"click", {Kind::Click, "click Type.Handler or click Type.Handler(ARG)"}},
      {"hold", {Kind::Hold, "hold Type.Handler[(ARG)] SECONDS"}},
      {"tap", {Kind::Tap, "tap Type [FX FY]"}},
      {"press", {Kind::Press, "press Type FX"}},
      {"drag", {Kind::Drag, "drag Type FX"}},
      {"release", {Kind::Release, "release Type FX"}},
      {"wheel", {Kind::Wheel, "wheel Type DX DY"}},
      {"key", {Kind::Key, "key NAME [SECONDS]"}},
      {"screenshot", {Kind::Screenshot, "screenshot FILE"}},
      {"counters", {Kind::Counters, "counters"}},
      {"quit", {Kind::Quit, "quit"}},
  };
  return commands;
}

// Parses the arguments of one command into `command`; an error message without the line.
class LineParser {
 public:
  // The first token is the command's name and is dropped, so the list must not be empty. The line,
  // usage and command are held by view or reference and must outlive the parser.
  LineParser(std::string_view line, std::vector<Token> tokens, const Usage& usage, ScriptCommand& command)
      : _line(line), _args(tokens.begin() + 1, tokens.end()), _usage(usage), _command(command) {}

  std::optional<std::string> Run() {
    switch (_usage.kind) {
      case Kind::Wait: return Wait();
      case Kind::Frames: return Frames();
      case Kind::WaitFor: return WaitFor();
      case Kind::Click: return Click();
      case Kind::Hold: return Hold();
      case Kind::Tap: return Tap();
      // A press has to start within the component's width; drag and release may go past its ends.
      case Kind::Press: return Pointer(false);
      case Kind::Drag:
      case Kind::Release: return Pointer(true);
      case Kind::Wheel: return Wheel();
      case Kind::Key: return Key();
      case Kind::Screenshot: return Screenshot();
      case Kind::Counters:
      case Kind::Quit: return Count(0);
    }
    return std::nullopt;
  }

 private:
  std::string Bad(const std::string& what) const { return what + "; usage: " + _usage.text; }

  std::optional<std::string> Count(size_t wanted) const {
    if (_args.size() == wanted) {
      return std::nullopt;
    }
    return Bad(std::string(_args.size() < wanted ? "too few" : "too many") + " arguments");
  }

  std::optional<std::string> Wait() {
    if (auto bad = Count(1)) {
      return bad;
    }
    auto seconds = Number(_args[0].text);
    if (!seconds || *seconds < 0 || *seconds > kMaxSeconds) {
      return Bad("\"" + _args[0].text + "\" is not a number of seconds from 0 to " + std::to_string(int(kMaxSeconds)));
    }
    _command.seconds = *seconds;
    return std::nullopt;
  }

  std::optional<std::string> Frames() {
    if (auto bad = Count(1)) {
      return bad;
    }
    const std::string& text = _args[0].text;
    int frames = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
    // "2.5" fails because parsing stops at the dot, and a number too large for an int comes back
    // as an error, not as a wrapped value.
    if (error != std::errc() || end != text.data() + text.size() || frames < 0 || frames > kMaxFrames) {
      return Bad("\"" + text + "\" is not a whole number of frames from 0 to " + std::to_string(kMaxFrames));
    }
    _command.frames = frames;
    return std::nullopt;
  }

  // Zero is refused here, although wait and hold accept it.
  std::optional<std::string> Timeout(const Token& token) {
    auto seconds = Number(token.text);
    if (!seconds || *seconds <= 0 || *seconds > kMaxSeconds) {
      return Bad("the time limit \"" + token.text + "\" is not a number of seconds above 0");
    }
    _command.seconds = *seconds;
    return std::nullopt;
  }

  std::optional<std::string> WaitFor() {
    // Set first, so that it stands unless a time limit in the line replaces it.
    _command.seconds = ScriptParser::kDefaultWaitForSeconds;
    if (_args.empty()) {
      return Bad("the text to wait for is missing");
    }
    if (_args[0].quoted) {
      if (_args.size() > 2) {
        return Bad("only SECONDS may follow the quoted text");
      }
      _command.text = _args[0].text;
      if (_args.size() == 2) {
        if (auto bad = Timeout(_args[1])) {
          return bad;
        }
      }
    } else {
      size_t last = _args.size() - 1;
      // A lone field is text even when it is a number. "waitfor episode 13" waits for "episode"
      // with a limit of 13 seconds. A last field that is a number but out of range, such as -5, is
      // an error and does not fall back to being text.
      if (last > 0 && Number(_args[last].text)) {
        if (auto bad = Timeout(_args[last])) {
          return bad;
        }
        --last;
      }
      // Cut from the raw line and not joined from the tokens, so runs of spaces inside the text
      // survive.
      _command.text = std::string(_line.substr(_args[0].begin, _args[last].end - _args[0].begin));
    }
    if (_command.text.empty()) {
      return Bad("the text to wait for is empty");
    }
    return std::nullopt;
  }

  std::optional<std::string> Click() { return Handler(_args.size()); }

  // hold: the handler as click takes it, then the seconds it is held.
  std::optional<std::string> Hold() {
    if (_args.size() < 2) {
      return Bad(_args.empty() ? "the handler is missing" : "the seconds to hold are missing");
    }
    // The last field is the time, and whatever stands before it belongs to the handler. In "hold
    // Menu.Open(a b) 2" the fields are "Menu.Open(a", "b)" and "2", so Handler gets a count of 2.
    if (auto bad = HeldSeconds(_args.back())) {
      return bad;
    }
    return Handler(_args.size() - 1);
  }

  std::optional<std::string> HeldSeconds(const Token& token) {
    auto seconds = Number(token.text);
    if (!seconds || *seconds < 0 || *seconds > kMaxSeconds) {
      return Bad("\"" + token.text + "\" is not a number of seconds from 0 to " + std::to_string(int(kMaxSeconds)));
    }
    _command.seconds = *seconds;
    return std::nullopt;
  }

  // "Type.Handler" or "Type.Handler(ARG)" from the first `count` fields.
  std::optional<std::string> Handler(size_t count) {
    if (count == 0) {
      return Bad("the handler is missing");
    }
    // An argument with spaces is spread over several tokens, so the handler is read from the raw
    // line between the first and the last of them.
    std::string_view rest = _line.substr(_args[0].begin, _args[count - 1].end - _args[0].begin);
    size_t open = rest.find('(');
    std::string_view name = rest.substr(0, open);
    if (open != std::string_view::npos) {
      if (rest.back() != ')') {
        return Bad("the argument of \"" + std::string(rest) + "\" is not closed with ')'");
      }
      // For "Menu.Open(a b)" the parenthesis is at 9 and the size is 14, so 3 characters from
      // position 10 give "a b". Empty parentheses give an empty string, which differs from no
      // argument at all. The check above puts a ')' after the '(', so the length cannot go below
      // zero.
      _command.argument = std::string(rest.substr(open + 1, rest.size() - open - 2));
    }
    if (!IsDottedName(name, 2)) {
      return Bad("\"" + std::string(name) + "\" is not a handler name of the form Type.Handler");
    }
    _command.text = std::string(name);
    return std::nullopt;
  }

  // One part is enough, so a plain type, a full dotted name and a button's Type.Handler all pass;
  // this checks the form and not whether such a type exists.
  std::optional<std::string> TypeName(const Token& token) {
    if (!IsDottedName(token.text, 1)) {
      return Bad("\"" + token.text + "\" is not a component type name");
    }
    _command.text = token.text;
    return std::nullopt;
  }

  std::optional<std::string> Fraction(const Token& token, bool anyValue, float& out) {
    auto value = Number(token.text);
    if (!value || (!anyValue && (*value < 0 || *value > 1))) {
      return Bad("\"" + token.text + "\" is not a fraction" + (anyValue ? "" : " from 0 to 1"));
    }
    out = static_cast<float>(*value);
    return std::nullopt;
  }

  std::optional<std::string> Tap() {
    // Two fields would be FX without FY, so that count is refused too. Without fractions the
    // command keeps its default of 0.5, 0.5, the centre.
    if (_args.size() != 1 && _args.size() != 3) {
      return Bad(_args.empty() ? "the component type is missing" : "give both FX and FY, or neither");
    }
    if (auto bad = TypeName(_args[0])) {
      return bad;
    }
    if (_args.size() == 3) {
      if (auto bad = Fraction(_args[1], false, _command.fraction.x)) {
        return bad;
      }
      return Fraction(_args[2], false, _command.fraction.y);
    }
    return std::nullopt;
  }

  std::optional<std::string> Pointer(bool anyValue) {
    if (auto bad = Count(2)) {
      return bad;
    }
    if (auto bad = TypeName(_args[0])) {
      return bad;
    }
    // Just x is set; y keeps its default of 0.5, the vertical centre.
    return Fraction(_args[1], anyValue, _command.fraction.x);
  }

  // Notches right (DX) and up (DY), at most 100 either way; a touchpad's fractions are fine.
  std::optional<std::string> Wheel() {
    if (auto bad = Count(3)) {
      return bad;
    }
    if (auto bad = TypeName(_args[0])) {
      return bad;
    }
    // The fields DX and DY go to x and y in this order, each under the same limit.
    float* parts[2] = {&_command.scroll.x, &_command.scroll.y};
    for (size_t i = 0; i < 2; ++i) {
      auto value = Number(_args[i + 1].text);
      if (!value || std::fabs(*value) > 100) {
        return Bad("\"" + _args[i + 1].text + "\" is not a number of notches from -100 to 100");
      }
      *parts[i] = static_cast<float>(*value);
    }
    return std::nullopt;
  }

  std::optional<std::string> Key() {
    if (_args.empty() || _args.size() > 2) {
      return Bad(_args.empty() ? "the key name is missing" : "too many arguments");
    }
    if (_args.size() == 2) {
      if (auto bad = HeldSeconds(_args[1])) {
        return bad;
      }
    }
    _command.key = ScriptParser::KeyNamed(_args[0].text);
    // KeyCode::None stands for "not found", so it cannot be a key that a script names.
    if (_command.key == engine::KeyCode::None) {
      return Bad("unknown key \"" + _args[0].text + "\"");
    }
    return std::nullopt;
  }

  std::optional<std::string> Screenshot() {
    if (auto bad = Count(1)) {
      return bad;
    }
    if (_args[0].text.empty()) {
      return Bad("the file name is empty");
    }
    _command.text = _args[0].text;
    return std::nullopt;
  }

  std::string_view _line;
  std::vector<Token> _args;
  const Usage& _usage;
  ScriptCommand& _command;
};

// One line: nullopt for a blank or comment line, else the command or an error message.
engine::Result<std::optional<ScriptCommand>> ParseLine(std::string_view line, int number) {
  auto tokens = Tokenise(line);
  if (!tokens) {
    return engine::Failure{tokens.error()};
  }
  if (tokens.value().empty()) {
    return std::optional<ScriptCommand>();
  }
  // A copy, because the tokens are moved into the LineParser before an error message may still
  // need the name.
  const std::string name = tokens.value().front().text;
  auto found = Commands().find(name);
  // A quoted first field is refused even when its text is a command's name.
  if (tokens.value().front().quoted || found == Commands().end()) {
    return engine::Failure{"unknown command \"" + name + "\""};
  }
  ScriptCommand command{.kind = found->second.kind, .line = number};
  if (auto bad = LineParser(line, std::move(tokens).value(), found->second, command).Run()) {
    return engine::Failure{name + ": " + *bad};
  }
  return std::optional<ScriptCommand>(std::move(command));
}

}  // namespace

// Several names may share a key, as "back" and "escape" do. The table's names are lower case, so
// the wanted name is lowered before the lookup.
engine::KeyCode ScriptParser::KeyNamed(std::string_view name) {
  static const std::map<std::string, engine::KeyCode, std::less<>> keys{
      {"escape", engine::KeyCode::Escape},
      {"back", engine::KeyCode::Escape},
      {"space", engine::KeyCode::Space},
      {"return", engine::KeyCode::Return},
      {"enter", engine::KeyCode::Return},
      {"left", engine::KeyCode::LeftArrow},
      {"right", engine::KeyCode::RightArrow},
      {"up", engine::KeyCode::UpArrow},
      {"down", engine::KeyCode::DownArrow},
      {"f", engine::KeyCode::F},
      {"l", engine::KeyCode::L},
      {"q", engine::KeyCode::Q},
      {"home", engine::KeyCode::Home},
      {"end", engine::KeyCode::End},
      {"media_playpause", engine::KeyCode::MediaPlayPause},
      {"media_next", engine::KeyCode::MediaNext},
      {"media_previous", engine::KeyCode::MediaPrevious},
  };
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  auto found = keys.find(lower);
  return found == keys.end() ? engine::KeyCode::None : found->second;
}

engine::Result<Script> ScriptParser::Parse(std::string_view text) {
  // Removed before the split into lines; otherwise it would stick to the first command's name and
  // make it unknown.
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);  // a byte-order mark some editors write
  }
  Script script;
  int number = 0;
  // The second condition lets an empty text through once, as one blank line, which gives an empty
  // script. A newline at the very end starts no further line.
  while (!text.empty() || number == 0) {
    ++number;
    size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    // Files with CRLF line ends leave a carriage return here, which would otherwise become part of
    // the last field.
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    auto parsed = ParseLine(line, number);
    if (!parsed) {
      return engine::Failure{"script line " + std::to_string(number) + ": " + parsed.error()};
    }
    // Blank and comment lines add no command but have been counted, so the numbers in messages
    // match the file.
    if (parsed.value()) {
      script.push_back(std::move(*parsed.value()));
    }
  }
  return script;
}

// A read failure names the file; a parse failure is passed on as Parse words it, with the line
// number alone.
engine::Result<Script> ScriptParser::Load(const std::filesystem::path& file) {
  engine::Result<std::string> text = engine::ReadSmallFile(file, engine::kScriptFile);
  if (!text) {
    return engine::Failure{"script " + file.string() + ": cannot be read (" + text.error() + ")"};
  }
  return Parse(text.value());
}

}  // namespace app
