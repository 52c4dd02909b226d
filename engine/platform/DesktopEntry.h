#pragma once
// DesktopEntry: the [Desktop Entry] group of a freedesktop desktop entry file, read as far as
// launching needs it, and the split of its Exec line into an argument vector.
//
// Parse(): blank lines and lines starting with "#" are skipped; "[Group]" starts a group;
// every other line must be "Key=Value" (spaces around "=" allowed). Only the keys of the
// [Desktop Entry] group are kept, the first of a repeated key winning. Values are unescaped
// by the string rules: \s space, \n, \t, \r, \\ backslash; any other backslash pair is kept
// as written (the Exec rules below read it). A line of another form makes the file invalid.
//
// A launcher entry (IsLauncher): Type=Application, Hidden not "true", NoDisplay not "true",
// and a non-empty Exec.
//
// SplitExec() follows the Exec rules: arguments are separated by spaces; an argument may be
// quoted in double quotes, inside which a backslash escapes only ", `, $ and \ ; outside quotes
// the reserved characters (tab, newline, ' \ > < ~ | & ; $ * ? # ( ) `) are refused. Then
// field codes are removed from each argument: %f %F %u %U %d %D %n %N %i %c %k %v %m are
// dropped (an argument that was nothing but field codes goes away) and %% becomes %. Any other
// "%" is refused, as are an unterminated quote and a line with no program. The result is
// meant for an argument vector: nothing of it is ever read by a shell.
//
// Plain value type; any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

class DesktopEntry {
 public:
  // Reads a desktop entry file's text; fails naming the first line that is not valid.
  static Result<DesktopEntry> Parse(std::string_view text);
  // The argument vector of an Exec value (already unescaped by the string rules), program
  // first; fails saying what is malformed.
  static Result<std::vector<std::string>> SplitExec(std::string_view exec);

  // The unescaped value of `key` in [Desktop Entry]; none when absent (also when the file had
  // no such group).
  std::optional<std::string> Get(const std::string& key) const;
  // True when this entry can be launched as an app (see above).
  bool IsLauncher() const;

 private:
  std::map<std::string, std::string> _keys;  // of the [Desktop Entry] group
};

}  // namespace engine
