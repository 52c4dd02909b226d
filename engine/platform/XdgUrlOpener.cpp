#include "engine/platform/XdgUrlOpener.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

namespace {

// Waits for `pid`, retrying on interruption. Returns false when the status is unknown (the
// child was reaped elsewhere, e.g. SIGCHLD set to be ignored).
bool WaitForExit(pid_t pid, int& status) {
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

void LogExit(const std::string& program, const std::string& url, int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    Log::Warning("OpenURL: " + program + " exited with status " + std::to_string(WEXITSTATUS(status)) +
                 " for " + url);
  } else if (WIFSIGNALED(status)) {
    Log::Warning("OpenURL: " + program + " was ended by signal " + std::to_string(WTERMSIG(status)) +
                 " for " + url);
  }
}

}  // namespace

XdgUrlOpener::XdgUrlOpener(std::string program) : _program(std::move(program)) {}

XdgUrlOpener::~XdgUrlOpener() { WaitForChildren(); }

Result<void> XdgUrlOpener::Open(const std::string& url) {
  if (url.empty()) {
    Log::Error("OpenURL refused an empty URL");
    return Failure{"refused to open an empty URL"};
  }
  // posix_spawnp takes non-const strings; these copies live until it returns.
  std::string program = _program;
  std::string argument = url;
  std::vector<char*> argv{program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    std::string message = "could not start " + _program + " for " + url + ": " + std::strerror(error);
    Log::Error("OpenURL " + message);
    return Failure{message};
  }
  {
    std::lock_guard lock(_children->mutex);
    ++_children->running;
  }
  // The thread holds what it needs by value, so nothing of it dangles once the opener is gone.
  try {
    std::thread(Reap, _children, _program, pid, url).detach();
  } catch (const std::system_error&) {
    Reap(_children, _program, pid, url);  // no thread to spare: reap here rather than leave a zombie
  }
  return {};
}

void XdgUrlOpener::Reap(std::shared_ptr<Children> children, std::string program, int pid, std::string url) {
  int status = 0;
  if (WaitForExit(pid, status)) {
    LogExit(program, url, status);
  }
  std::lock_guard lock(children->mutex);
  --children->running;
  children->finished.notify_all();
}

void XdgUrlOpener::WaitForChildren() {
  std::unique_lock lock(_children->mutex);
  _children->finished.wait(lock, [&] { return _children->running == 0; });
}

}  // namespace engine
