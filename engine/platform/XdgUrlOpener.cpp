/*
 * Opens URLs by starting a launcher program as a child process, and asks a second program whether
 * a scheme has a handler. Open returns a failed start to its caller, while a launcher that fails
 * later is reported from its waiter thread. Handler answers are kept per scheme for the life of
 * the object.
 */
#include "engine/platform/XdgUrlOpener.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/CommandOutput.h"

namespace engine {

XdgUrlOpener::XdgUrlOpener(std::string program, std::string mimeProgram)
    : _program(std::move(program)), _mimeProgram(std::move(mimeProgram)) {}

bool XdgUrlOpener::HasSchemeHandler(const std::string& scheme) {
  // Held during the query as well, so threads asking about the same new scheme run it once and the
  // others wait.
  std::lock_guard lock(_handlersMutex);
  auto known = _handlers.find(scheme);
  if (known != _handlers.end()) {
    return known->second;
  }
  // The answer is the handler's desktop file name ("gnome-software.desktop"), or nothing.
  Result<std::string> answer =
      CommandOutput({_mimeProgram, "query", "default", "x-scheme-handler/" + scheme}, kQueryLimit);
  bool handled = answer && answer.value().find_first_not_of(" \t\r\n") != std::string::npos;
  if (!answer) {
    Log::Info("OpenURL: cannot tell whether the desktop opens " + scheme + ": links (" + answer.error() + ")");
  }
  // A failed query is stored as false too, so it is not repeated.
  _handlers[scheme] = handled;
  return handled;
}

// nullptr becomes an empty std::function, which Reap tests for and does not call.
Result<void> XdgUrlOpener::Open(const std::string& url) { return Open(url, nullptr); }

Result<void> XdgUrlOpener::Open(const std::string& url, std::function<void()> onLateFailure) {
  if (url.empty()) {
    Log::Error("OpenURL refused an empty URL");
    return Failure{"refused to open an empty URL"};
  }
  Result<void> started = _children.Spawn({_program, url}, "OpenURL", " for " + url, std::move(onLateFailure));
  if (!started) {
    Log::Error("OpenURL " + started.error());
  }
  return started;
}

}  // namespace engine
