#pragma once
// SpawnedProcesses: starts programs with an argument vector (posix_spawnp: searched on PATH
// when the program has no slash, never through a shell, the process environment passed on)
// and reaps every child on a waiter thread of its own, so no zombie is left. A child that
// exits with a non-zero status or is ended by a signal is logged as a warning:
//   "<what>: <program> exited with status <n><context>"
//   "<what>: <program> was ended by signal <n><context>"
// where <what> and <context> (empty unless given, e.g. " for <url>") are given to Spawn.
//
// Any thread. The destructor waits for the children still running.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

class SpawnedProcesses {
 public:
  SpawnedProcesses() = default;
  ~SpawnedProcesses();
  SpawnedProcesses(const SpawnedProcesses&) = delete;
  SpawnedProcesses& operator=(const SpawnedProcesses&) = delete;

  // Any thread. Starts `arguments` (program first); returns once the child has started, or
  // fails with "could not start <program><context>: <the system's reason>" (the program is
  // missing, ...). `what` labels its log lines, `context` ends them. `onFailure`, when given,
  // is called on the waiter thread after a non-zero exit or a signal has been logged.
  Result<void> Spawn(const std::vector<std::string>& arguments, const std::string& what,
                     const std::string& context = {}, std::function<void()> onFailure = {});
  // Any thread. Blocks until every child started so far has been reaped and its result logged.
  void WaitForAll();

 private:
  // Shared with the waiter threads, which may outlive a call but not the children they wait on.
  struct Children {
    std::mutex mutex;  // guards running
    std::condition_variable finished;
    int running = 0;
  };

  // Waiter thread: reaps `pid`, logs its failure, counts it as finished.
  static void Reap(std::shared_ptr<Children> children, int pid, std::string program, std::string what,
                   std::string context, std::function<void()> onFailure);

  std::shared_ptr<Children> _children = std::make_shared<Children>();
};

}  // namespace engine
