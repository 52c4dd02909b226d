/*
 * Turns a package id into a desktop entry file, checks that the entry can be launched, and starts
 * its program. IsInstalled and Launch both go through FindLauncher, which takes the file from
 * FindEntryFile, parses it and tests TryExec with ProgramFound. Nothing is cached, so the folders
 * and the environment are consulted afresh on each call. The id is checked before it is joined to
 * a folder, and the folder order decides which of several entries with the same name counts.
 */
#include "engine/platform/DesktopEntryApps.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/data/SmallFile.h"

namespace engine {

namespace {

constexpr size_t kMaxPackageIdBytes = 255;  // a file name stem, well below NAME_MAX with ".desktop"
constexpr const char* kDefaultDataDirs = "/usr/local/share:/usr/share";
constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";  // when PATH is unset or empty

// Keeps unset (none) apart from set but empty (an empty string). The value is copied because the
// buffer behind getenv may change when the environment is modified later.
std::optional<std::string> ReadProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) {
    return std::nullopt;
  }
  return std::string(value);
}

// Explicit ASCII ranges keep the answer independent of the C locale. "/" is not in the set, so an
// accepted id is always a single path component.
bool IsPlainIdCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// An absolute path from a variable, or none when it is unset, empty or relative.
std::optional<std::filesystem::path> AbsoluteFrom(const std::optional<std::string>& value) {
  if (!value || value->empty() || value->front() != '/') {
    return std::nullopt;
  }
  return std::filesystem::path(*value);
}

// `text` with control and non-ASCII bytes written as \xNN, so a log line stays one line.
std::string Printable(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    // Where char is signed, a byte such as 0xc3 would be negative: it would pass for a control
    // character and give a negative index into kDigits.
    auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5c, so a literal "\x0a" in the input cannot be mistaken
    // for an escaped newline.
    if (byte < 0x20 || byte >= 0x7f || c == '\\') {
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0f];
    } else {
      out += c;
    }
  }
  return out;
}

// The error_code overload reports failure as false instead of throwing, so a folder that cannot be
// searched is passed over like one without the file.
bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The regular file test comes first because access with X_OK also succeeds on a folder that may be
// searched.
bool IsExecutableFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The absolute entries of a colon-separated list (empty and relative ones are ignored: they would
// make the answer depend on the working folder).
std::vector<std::filesystem::path> AbsoluteEntries(std::string_view list) {
  std::vector<std::filesystem::path> entries;
  // With "/a::b:/c" the pieces are "/a", "", "b" and "/c", of which the first and last are kept.
  // After the last piece end is 8, the list's size, so start becomes 9 and the loop ends.
  for (size_t start = 0; start <= list.size();) {
    size_t end = std::min(list.find(':', start), list.size());
    if (auto dir = AbsoluteFrom(std::string(list.substr(start, end - start)))) {
      entries.push_back(*dir);
    }
    start = end + 1;
  }
  return entries;
}

}  // namespace

DesktopEntryApps::DesktopEntryApps() : _environment(ReadProcessEnvironment) {}

// The empty test must stay ahead of the front() calls, which are undefined on an empty view.
bool DesktopEntryApps::PlainPackageId(std::string_view packageId) {
  return !packageId.empty() && packageId.size() <= kMaxPackageIdBytes && packageId.front() != '.' &&
         packageId.front() != '-' && packageId.find("..") == std::string_view::npos &&
         std::all_of(packageId.begin(), packageId.end(), IsPlainIdCharacter);
}

std::vector<std::filesystem::path> DesktopEntryApps::ApplicationFolders() const {
  std::vector<std::filesystem::path> folders;
  // A relative or empty XDG_DATA_HOME falls through to HOME just as an unset one does. When
  // neither is absolute there is no user folder and the system folders are searched alone.
  if (auto dataHome = AbsoluteFrom(_environment("XDG_DATA_HOME"))) {
    folders.push_back(*dataHome / "applications");
  } else if (auto home = AbsoluteFrom(_environment("HOME"))) {
    folders.push_back(*home / ".local/share/applications");
  }
  std::optional<std::string> dataDirs = _environment("XDG_DATA_DIRS");
  for (const auto& dir : AbsoluteEntries(dataDirs && !dataDirs->empty() ? std::string_view(*dataDirs) : kDefaultDataDirs)) {
    folders.push_back(dir / "applications");
  }
  return folders;
}

bool DesktopEntryApps::ProgramFound(const std::string& program) const {
  // A name containing a slash is never looked up in PATH: "/opt/x/run" is tested directly, while
  // "bin/run" is refused because it would depend on the working folder.
  if (program.find('/') != std::string::npos) {
    return program.front() == '/' && IsExecutableFile(program);
  }
  std::optional<std::string> path = _environment("PATH");
  for (const auto& dir : AbsoluteEntries(path && !path->empty() ? std::string_view(*path) : kDefaultPath)) {
    if (IsExecutableFile(dir / program)) {
      return true;
    }
  }
  return false;
}

std::optional<std::filesystem::path> DesktopEntryApps::FindEntryFile(const std::string& packageId) const {
  if (!PlainPackageId(packageId)) {
    return std::nullopt;
  }
  // The search stops at the first name that exists, without looking at its content. FindLauncher
  // therefore never falls back to a later folder when this file is unreadable, malformed or
  // hidden.
  for (const auto& folder : ApplicationFolders()) {
    std::filesystem::path file = folder / (packageId + ".desktop");
    if (Exists(file)) {
      return file;
    }
  }
  return std::nullopt;
}

// Read and parse failures are logged here, since callers see only none. A hidden entry or a
// missing TryExec program is an ordinary state and stays silent.
std::optional<std::pair<DesktopEntry, std::filesystem::path>> DesktopEntryApps::FindLauncher(
    const std::string& packageId) const {
  std::optional<std::filesystem::path> file = FindEntryFile(packageId);
  if (!file) {
    return std::nullopt;
  }
  Result<std::string> text = ReadSmallFile(*file, kDesktopEntryFile);
  if (!text) {
    Log::Warning("installed apps: cannot read " + file->string() + ": " + text.error());
    return std::nullopt;
  }
  Result<DesktopEntry> entry = DesktopEntry::Parse(text.value());
  if (!entry) {
    Log::Warning("installed apps: " + file->string() + ": " + entry.error());
    return std::nullopt;
  }
  if (!entry.value().IsLauncher()) {
    return std::nullopt;
  }
  std::optional<std::string> tryExec = entry.value().Get("TryExec");
  if (tryExec && !tryExec->empty() && !ProgramFound(*tryExec)) {
    return std::nullopt;  // the entry outlived its program
  }
  return std::make_pair(std::move(entry).value(), *file);
}

bool DesktopEntryApps::IsInstalled(const std::string& packageId) const { return FindLauncher(packageId).has_value(); }

Result<void> DesktopEntryApps::Launch(const std::string& packageId) {
  // FindLauncher would reject such an id as well, but checking here gives it its own message and
  // escapes it. The later messages can then insert the id unescaped, as it holds only plain
  // characters.
  if (!PlainPackageId(packageId)) {
    Log::Warning("LaunchApp: refused \"" + Printable(packageId) + "\": not a plain package id");
    return Failure{"not a plain package id"};
  }
  auto launcher = FindLauncher(packageId);
  if (!launcher) {
    Log::Warning("LaunchApp: " + packageId + " is not installed");
    return Failure{packageId + " is not installed"};
  }
  // These names refer into launcher, which has to stay alive until the end of the function.
  auto& [entry, file] = *launcher;
  Result<std::vector<std::string>> arguments = DesktopEntry::SplitExec(entry.Get("Exec").value_or(""));
  if (!arguments) {
    std::string message = "malformed Exec of " + file.string() + ": " + arguments.error();
    Log::Error("LaunchApp: " + message);
    return Failure{message};
  }
  Result<void> started = _children.Spawn(arguments.value(), "LaunchApp " + packageId);
  if (!started) {
    Log::Error("LaunchApp: " + packageId + ": " + started.error());
  }
  return started;
}

}  // namespace engine
