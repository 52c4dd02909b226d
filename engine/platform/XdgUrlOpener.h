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
// HasSchemeHandler asks `xdg-mime query default x-scheme-handler/<scheme>` (at most
// kQueryLimit, in the calling thread) and keeps the answer for the rest of the run: a desktop
// gains or loses a software centre rarely, and a store button then answers at once. A query
// that fails or times out counts as no handler.
//
// Any thread. The destructor waits for the children still running.

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "engine/platform/SpawnedProcesses.h"
#include "engine/platform/UrlOpener.h"

namespace engine {

class XdgUrlOpener : public UrlOpener {
 public:
  static constexpr std::chrono::milliseconds kQueryLimit{2000};

  // `program` is the launcher and `mimeProgram` the query of the desktop's handlers, looked up
  // on PATH when they have no slash (tests pass scripts).
  explicit XdgUrlOpener(std::string program = "xdg-open", std::string mimeProgram = "xdg-mime");
  XdgUrlOpener(const XdgUrlOpener&) = delete;
  XdgUrlOpener& operator=(const XdgUrlOpener&) = delete;

  // Any thread.
  Result<void> Open(const std::string& url) override;
  // Any thread. `onLateFailure` runs on the child's waiter thread after a non-zero exit or a signal.
  Result<void> Open(const std::string& url, std::function<void()> onLateFailure) override;
  // Any thread.
  bool HasSchemeHandler(const std::string& scheme) override;
  // Any thread. Blocks until every child started so far has been reaped and its result logged.
  void WaitForChildren() { _children.WaitForAll(); }

 private:
  std::string _program;
  std::string _mimeProgram;
  std::mutex _handlersMutex;             // guards _handlers; held during a query, so one runs at a time
  std::map<std::string, bool> _handlers;  // scheme -> has a handler, once asked
  SpawnedProcesses _children;  // its destructor waits for the children
};

}  // namespace engine
