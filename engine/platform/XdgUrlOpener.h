#pragma once
// The Linux backend of UrlOpener: runs `xdg-open URL` through SpawnedProcesses, with an
// argument vector (posix_spawnp, searched on PATH), never through a shell, so no character of
// the URL is interpreted. Open() returns once the child has started; a waiter thread per child
// reaps it (no zombies) and logs a non-zero exit or a signal as a warning naming the URL.
//
// Failures and their log lines (every one names the URL):
//   error    "OpenURL refused an empty URL"
//   error    "OpenURL could not start xdg-open for <url>: <reason>"   (missing program, ...)
//   warning  "OpenURL: xdg-open exited with status <n> for <url>"
//   warning  "OpenURL: xdg-open was ended by signal <n> for <url>"
//
// Any thread. The destructor waits for the children still running.

#include <string>

#include "engine/platform/SpawnedProcesses.h"
#include "engine/platform/UrlOpener.h"

namespace engine {

class XdgUrlOpener : public UrlOpener {
 public:
  // `program` is the launcher, looked up on PATH when it has no slash (tests pass a script).
  explicit XdgUrlOpener(std::string program = "xdg-open");
  XdgUrlOpener(const XdgUrlOpener&) = delete;
  XdgUrlOpener& operator=(const XdgUrlOpener&) = delete;

  // Any thread.
  Result<void> Open(const std::string& url) override;
  // Any thread. Blocks until every child started so far has been reaped and its result logged.
  void WaitForChildren() { _children.WaitForAll(); }

 private:
  std::string _program;
  SpawnedProcesses _children;  // its destructor waits for the children
};

}  // namespace engine
