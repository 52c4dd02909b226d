/*
 * Parses the text of a desktop entry and splits an Exec value into program arguments. Parse() goes
 * line by line, checks the form of what it reads and stores only the keys of the main group, with
 * their string escapes decoded. SplitExec() applies a second layer of rules: SplitWords() resolves
 * quotes and backslashes, then ExpandFieldCodes() strips the percent codes word by word. Malformed
 * input comes back as a Failure, while Get() and IsLauncher() answer from the stored keys.
 */
#include "engine/platform/DesktopEntry.h"

#include <algorithm>

#include "engine/platform/PlatformFiles.h"

namespace engine {

namespace {

constexpr std::string_view kMainGroup = "Desktop Entry";
constexpr std::string_view kReservedOutsideQuotes = "\t\n'\\><~|&;$*?#()`";
constexpr std::string_view kEscapableInQuotes = "\"`$\\";
constexpr std::string_view kDroppedFieldCodes = "fFuUdDnNickvm";

// The string rules: \s \n \t \r \\ are decoded; any other pair is kept for the Exec rules.
std::string UnescapeValue(std::string_view raw) {
  std::string value;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      value += raw[i];
      continue;
    }
    char next = raw[++i];
    switch (next) {
      case 's': value += ' '; break;
      case 'n': value += '\n'; break;
      case 't': value += '\t'; break;
      case 'r': value += '\r'; break;
      case '\\': value += '\\'; break;
      // The backslash stays for ReadQuoted(): \" in the file is still \" after this step, while
      // \\$ becomes \$ here and $ once the quotes are read.
      default: value += '\\'; value += next; break;
    }
  }
  return value;
}

std::string LineFailure(size_t number, std::string_view what) {
  return "desktop entry line " + std::to_string(number) + " " + std::string(what);
}

// Reads one quoted part starting after the opening quote at `i`; leaves `i` on the closing one.
Result<void> ReadQuoted(std::string_view exec, size_t& i, std::string& word) {
  for (++i; i < exec.size(); ++i) {
    char c = exec[i];
    if (c == '"') {
      return {};
    }
    if (c == '\\') {
      if (i + 1 == exec.size() || kEscapableInQuotes.find(exec[i + 1]) == std::string_view::npos) {
        return Failure{"Exec has a backslash before a character that needs no escape inside quotes"};
      }
      c = exec[++i];
    }
    word += c;
  }
  return Failure{"Exec has an unterminated quote"};
}

// Splits by the quoting rules, before field codes are looked at.
Result<std::vector<std::string>> SplitWords(std::string_view exec) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (c == ' ') {
      // Tests inWord, not the word's length, so an empty pair of quotes still yields an empty
      // argument.
      if (inWord) {
        words.push_back(std::exchange(word, {}));
      }
      inWord = false;
    } else if (c == '"') {
      // A quoted part joins the word around it: a"b c"d gives the single argument ab cd.
      Result<void> quoted = ReadQuoted(exec, i, word);
      if (!quoted) {
        return Failure{quoted.error()};
      }
      inWord = true;
    } else if (kReservedOutsideQuotes.find(c) != std::string_view::npos) {
      return Failure{"Exec has a reserved character outside quotes"};
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) {
    words.push_back(word);
  }
  return words;
}

// Removes the field codes of one argument; none when nothing of it is left.
Result<std::optional<std::string>> ExpandFieldCodes(const std::string& word) {
  std::string out;
  bool hadCode = false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      out += word[i];
      continue;
    }
    char code = i + 1 < word.size() ? word[++i] : '\0';
    if (code == '%') {
      out += '%';
    } else if (code != '\0' && kDroppedFieldCodes.find(code) != std::string_view::npos) {
      hadCode = true;
    } else {
      return Failure{"Exec has an unknown field code"};
    }
  }
  // An argument made only of dropped codes vanishes: %u is removed, --url=%u becomes --url=, and a
  // quoted empty argument, having had no code, is kept.
  if (hadCode && out.empty()) {
    return std::optional<std::string>();
  }
  return std::optional<std::string>(out);
}

}  // namespace

Result<DesktopEntry> DesktopEntry::Parse(std::string_view text) {
  DesktopEntry entry;
  bool inMainGroup = false;
  size_t number = 0;
  // start may equal the size, so text ending in a line break has one last empty line; end + 1 then
  // passes the size and stops the loop.
  for (size_t start = 0; start <= text.size(); ++number) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = platform_files::Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') {
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']') {
        return Failure{LineFailure(number + 1, "opens a group without closing it")};
      }
      // Another group switches storing off, though its lines must still be well formed. A lone [
      // has failed above, so the line has at least 2 characters and size() - 2 can't wrap.
      inMainGroup = line.substr(1, line.size() - 2) == kMainGroup;
      continue;
    }
    size_t equals = line.find('=');
    std::string_view key = equals == std::string_view::npos ? std::string_view{} : platform_files::Trim(line.substr(0, equals));
    if (key.empty()) {
      return Failure{LineFailure(number + 1, "is not a key, a group or a comment")};
    }
    if (inMainGroup) {
      // Trimmed before decoding, so a space written as \s at either end survives. Only the first =
      // splits the line: Exec=app --a=b has the value app --a=b.
      entry._keys.emplace(std::string(key), UnescapeValue(platform_files::Trim(line.substr(equals + 1))));
    }
  }
  return entry;
}

Result<std::vector<std::string>> DesktopEntry::SplitExec(std::string_view exec) {
  Result<std::vector<std::string>> words = SplitWords(exec);
  if (!words) {
    return words;
  }
  std::vector<std::string> arguments;
  for (const std::string& word : words.value()) {
    Result<std::optional<std::string>> expanded = ExpandFieldCodes(word);
    if (!expanded) {
      return Failure{expanded.error()};
    }
    if (expanded.value()) {
      arguments.push_back(*expanded.value());
    }
  }
  // Checked after the codes are gone, because an Exec of just %u splits into one word yet leaves
  // no argument.
  if (arguments.empty() || arguments.front().empty()) {
    return Failure{"Exec names no program"};
  }
  return arguments;
}

std::optional<std::string> DesktopEntry::Get(const std::string& key) const {
  auto found = _keys.find(key);
  if (found == _keys.end()) {
    return std::nullopt;
  }
  return found->second;
}

bool DesktopEntry::IsLauncher() const {
  std::optional<std::string> exec = Get("Exec");
  // An absent key compares unequal to any string, so a missing Type fails while a missing Hidden
  // or NoDisplay passes.
  return Get("Type") == "Application" && Get("Hidden") != "true" && Get("NoDisplay") != "true" && exec &&
         !platform_files::Trim(*exec).empty();
}

}  // namespace engine
