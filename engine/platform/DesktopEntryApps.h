#pragma once
// The Linux backend of InstalledApps, over freedesktop desktop entries.
//
// A package id is installed when "<package id>.desktop" exists in one of the application
// folders, is a launcher entry (DesktopEntry::IsLauncher) and, when it has a TryExec key, names
// a program that is there: an absolute path to an executable file, or a bare name found as an
// executable file in an absolute entry of $PATH (default /usr/local/bin:/usr/bin:/bin). The
// entry file is read as a desktop entry of SmallFile.h: a FIFO, device or folder of that name,
// or a file over 1 MiB, is logged and counts as not installed. The folders, in order, are
// $XDG_DATA_HOME/applications (default ~/.local/share/applications) and the "applications"
// folder of each entry of $XDG_DATA_DIRS (default /usr/local/share:/usr/share); relative
// entries are ignored, as the base-directory rules say. The first file found wins, even when
// it is not a launcher: a hidden entry in the user's folder masks the system's one.
//
// The package id must be a plain identifier (PlainPackageId): letters, digits, ".", "_", "-",
// not starting with "." or "-", without "..", at most 255 bytes. Anything else is not
// installed and never becomes part of a path.
//
// Launch() runs the entry's Exec (field codes removed, split by the Exec quoting rules, see
// DesktopEntry.h) with an argument vector through SpawnedProcesses: never a shell, the child
// reaped. Its log lines all name the package:
//   warning  "LaunchApp: refused \"<package>\": not a plain package id"   (bytes outside
//            printable ASCII written as \xNN)
//   warning  "LaunchApp: <package> is not installed"
//   error    "LaunchApp: malformed Exec of <file>: <reason>"     (nothing is run)
//   error    "LaunchApp: <package>: could not start <program>: <reason>"
//   warning  "LaunchApp <package>: <program> exited with status <n>"   (later, from the reaper)
//
// Any thread. The destructor waits for launched children that still run.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/DesktopEntry.h"
#include "engine/platform/InstalledApps.h"
#include "engine/platform/SpawnedProcesses.h"

namespace engine {

class DesktopEntryApps : public InstalledApps {
 public:
  // Looks up one environment variable; none when it is not set.
  using Environment = std::function<std::optional<std::string>(const char* name)>;

  // Reads the process environment at each call.
  DesktopEntryApps();
  // Reads `environment` instead (tests).
  explicit DesktopEntryApps(Environment environment) : _environment(std::move(environment)) {}

  // Any thread.
  bool IsInstalled(const std::string& packageId) const override;
  // Any thread.
  Result<void> Launch(const std::string& packageId) override;
  // Any thread. Blocks until every app launched so far has exited.
  void WaitForChildren() { _children.WaitForAll(); }

  // Any thread. The application folders, in search order.
  std::vector<std::filesystem::path> ApplicationFolders() const;
  // Any thread. True when `packageId` may be used as a file name stem (see above).
  static bool PlainPackageId(std::string_view packageId);

 private:
  // The first "<packageId>.desktop" that exists; none for an id that is not plain.
  std::optional<std::filesystem::path> FindEntryFile(const std::string& packageId) const;
  // True when TryExec's `program` is an executable file (see above).
  bool ProgramFound(const std::string& program) const;
  // The launcher entry of `packageId` and its file; none when it is not installed.
  std::optional<std::pair<DesktopEntry, std::filesystem::path>> FindLauncher(const std::string& packageId) const;

  Environment _environment;
  SpawnedProcesses _children;
};

}  // namespace engine
