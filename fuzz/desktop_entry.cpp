// Desktop entry files, as the installed-apps lookup reads <package id>.desktop: any bytes
// through DesktopEntry::Parse, then its Exec value (and the bytes themselves, taken as an
// Exec line) through DesktopEntry::SplitExec.
//
// A refused file names one of its lines; a comment line put in front changes nothing but that
// number (one more) and, for an accepted file, no value. An accepted Exec line gives a program
// and arguments that, quoted again by the Exec rules, split back to exactly themselves, so
// nothing of a value is lost or reinterpreted on its way into the argument vector.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "engine/platform/DesktopEntry.h"

namespace {

using engine::DesktopEntry;
using fuzz_support::Check;
using fuzz_support::LineCount;
using fuzz_support::RefusedLine;

constexpr std::string_view kRefusal = "desktop entry line ";
// The keys launching reads, and a few others an entry usually has.
constexpr const char* kKeys[] = {"Type", "Exec", "Hidden", "NoDisplay", "Name", "Icon", "TryExec", "Terminal"};

std::vector<std::optional<std::string>> Values(const DesktopEntry& entry) {
  std::vector<std::optional<std::string>> values;
  for (const char* key : kKeys) {
    values.push_back(entry.Get(key));
  }
  return values;
}

void CheckParse(std::string_view text) {
  engine::Result<DesktopEntry> entry = DesktopEntry::Parse(text);
  engine::Result<DesktopEntry> behindComment = DesktopEntry::Parse("# installed by a test\n" + std::string(text));
  Check(entry.ok() == behindComment.ok(), "a comment line in front does not change whether the file is valid");
  if (!entry.ok()) {
    const size_t line = RefusedLine(entry.error(), kRefusal, " ");
    Check(line >= 1 && line <= LineCount(text), "a refusal names a line of the file: " + entry.error());
    Check(RefusedLine(behindComment.error(), kRefusal, " ") == line + 1, "a comment line in front moves the refused line by one");
    Check(behindComment.error().substr(behindComment.error().find(' ', kRefusal.size())) ==
              entry.error().substr(entry.error().find(' ', kRefusal.size())),
          "the reason stays the same");
    return;
  }
  Check(Values(entry.value()) == Values(behindComment.value()), "a comment line in front changes no value");
}

// An argument written back in the Exec rules' quoting: inside double quotes, with the quote,
// backtick, dollar and backslash escaped and % doubled, so that it reads back as itself.
std::string Quoted(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      out += '\\';
    }
    out += c;
    if (c == '%') {
      out += '%';
    }
  }
  return out + "\"";
}

void CheckExec(std::string_view exec) {
  engine::Result<std::vector<std::string>> arguments = DesktopEntry::SplitExec(exec);
  if (!arguments.ok()) {
    Check(arguments.error().starts_with("Exec "), "a refused Exec says it is the Exec: " + arguments.error());
    return;
  }
  const std::vector<std::string>& words = arguments.value();
  Check(!words.empty() && !words.front().empty(), "an accepted Exec names a program");
  std::string again;
  for (const std::string& word : words) {
    again += (again.empty() ? "" : " ") + Quoted(word);
  }
  engine::Result<std::vector<std::string>> reread = DesktopEntry::SplitExec(again);
  Check(reread.ok() && reread.value() == words, "the arguments quoted again split back to themselves: " + again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz_support::AsText(data, size);
  CheckParse(text);
  engine::Result<DesktopEntry> entry = DesktopEntry::Parse(text);
  if (entry.ok()) {
    Check(!entry.value().IsLauncher() || (entry.value().Get("Type") == "Application" && entry.value().Get("Exec")),
          "a launcher is an application with an Exec");
    if (std::optional<std::string> exec = entry.value().Get("Exec")) {
      CheckExec(*exec);
    }
  }
  CheckExec(text);
  return 0;
}
