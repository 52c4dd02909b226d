#include "engine/platform/SpawnedProcesses.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

namespace {

// Waits for `pid`, retrying on interruption. False when the status is unknown (the child was
// reaped elsewhere, e.g. SIGCHLD set to be ignored).
bool WaitForExit(pid_t pid, int& status) {
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Logs a failed exit; true when it was one.
bool LogExit(const std::string& what, const std::string& program, const std::string& context, int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    Log::Warning(what + ": " + program + " exited with status " + std::to_string(WEXITSTATUS(status)) + context);
    return true;
  }
  if (WIFSIGNALED(status)) {
    Log::Warning(what + ": " + program + " was ended by signal " + std::to_string(WTERMSIG(status)) + context);
    return true;
  }
  return false;
}

}  // namespace

SpawnedProcesses::~SpawnedProcesses() { WaitForAll(); }

Result<void> SpawnedProcesses::Spawn(const std::vector<std::string>& arguments, const std::string& what,
                                     const std::string& context, std::function<void()> onFailure) {
  if (arguments.empty() || arguments.front().empty()) {
    return Failure{"no program to start"};
  }
  // posix_spawnp takes non-const strings; these copies live until it returns.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  // The app ignores SIGPIPE (a closed log pipe must not end it); a launched program starts with
  // the default, as it would from a shell, so that a pipeline of its own ends as it expects.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int error = posix_spawnp(&pid, copies.front().c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    return Failure{"could not start " + arguments.front() + context + ": " + std::strerror(error)};
  }
  {
    std::lock_guard lock(_children->mutex);
    ++_children->running;
  }
  // The thread holds what it needs by value, so nothing of it dangles once this object is gone.
  try {
    std::thread(Reap, _children, pid, arguments.front(), what, context, onFailure).detach();
  } catch (const std::system_error&) {
    Reap(_children, pid, arguments.front(), what, context, onFailure);  // no thread to spare: reap here, leave no zombie
  }
  return {};
}

void SpawnedProcesses::Reap(std::shared_ptr<Children> children, int pid, std::string program, std::string what,
                            std::string context, std::function<void()> onFailure) {
  int status = 0;
  if (WaitForExit(pid, status) && LogExit(what, program, context, status) && onFailure) {
    onFailure();
  }
  std::lock_guard lock(children->mutex);
  --children->running;
  children->finished.notify_all();
}

void SpawnedProcesses::WaitForAll() {
  std::unique_lock lock(_children->mutex);
  _children->finished.wait(lock, [&] { return _children->running == 0; });
}

}  // namespace engine
