/*
 * Forks a child, sets limits in it, executes a program there and reduces the way it ended to one
 * number. One route re-executes the running binary with a gtest filter and leaves the waiting to a
 * separate call; the other runs a given program, collects its output through a pipe and kills it
 * at a deadline. Both apply the faults after fork, so the parent's own limits and descriptors stay
 * as they were. Strings and pointer arrays are built before fork, since allocating in the child
 * could deadlock on a lock another thread held.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace fault_test {

namespace {

// Between fork and exec: only async-signal-safe calls.
void ApplyFaults(const ChildFaults& faults) {
  if (faults.fileSizeLimit != RLIM_INFINITY) {
    // Soft and hard limit alike, so an unprivileged child cannot raise it again.
    rlimit limit{faults.fileSizeLimit, faults.fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);  // kept across exec
  }
  if (faults.quiet) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  if (faults.obeyPermissions) {
    // Fails with EPERM for a user that holds none of them: nothing to drop then.
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      // The bounding set caps what execve grants to root, so the loss takes effect at the exec,
      // not here.
      prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    }
  }
}

[[noreturn]] void ExecUnderFaults(const char* self, char* const* arguments, char* const* environment,
                                  const ChildFaults& faults) {
  ApplyFaults(faults);
  execve(self, arguments, environment);
  // Reached only when execve fails; _exit skips the exit handlers and stdio buffers copied from
  // the parent.
  _exit(127);
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are in use;
// execve needs the closing null.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Reads `fd` to its end or until `deadline`.
void ReadUntil(int fd, std::chrono::steady_clock::time_point deadline, std::string& into) {
  char buffer[4096];
  while (true) {
    // Recomputed on each pass, so output that trickles in cannot stretch the deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) {
      return;
    }
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      return;
    }
    into.append(buffer, size_t(got));
  }
}

}  // namespace

pid_t StartChild(const std::string& test, const std::vector<std::string>& environment, const ChildFaults& faults) {
  // Everything the child needs is made before fork.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + test;
  std::vector<std::string> added = environment;
  std::vector<char*> envp;
  for (std::string& entry : added) {
    envp.push_back(entry.data());  // first, so they win over the parent's of the same name
  }
  for (char** entry = environ; *entry; ++entry) {
    envp.push_back(*entry);
  }
  envp.push_back(nullptr);
  char* arguments[] = {self.data(), filter.data(), nullptr};

  pid_t child = fork();
  if (child == 0) {
    ExecUnderFaults(self.c_str(), arguments, envp.data(), faults);
  }
  return child;
}

int WaitChild(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  // Without WUNTRACED only an exit or a fatal signal gets here: SIGKILL (9) gives 137, as would a
  // plain exit(137).
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunChild(const std::string& test, const std::vector<std::string>& environment, const ChildFaults& faults) {
  pid_t child = StartChild(test, environment, faults);
  return child < 0 ? -1 : WaitChild(child);
}

ProgramRun RunProgram(const std::vector<std::string>& arguments, const ProgramSetup& setup) {
  std::vector<std::string> argumentTexts = arguments, environmentTexts = setup.environment;
  std::vector<char*> argv = Pointers(argumentTexts), envp = Pointers(environmentTexts);
  int output[2] = {-1, -1};
  // dup2 copies lose the close-on-exec flag, so the program keeps descriptors 1 and 2 while the
  // original pipe ends close at exec.
  if (pipe2(output, O_CLOEXEC) != 0) {
    return {};
  }
  if (setup.output == ProgramSetup::Output::ClosedPipe) {
    close(output[0]);  // no reader from the start: every write to the pipe fails
    output[0] = -1;
  }
  pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(output[1], STDOUT_FILENO);
    if (setup.output == ProgramSetup::Output::ClosedStandardError) {
      close(STDERR_FILENO);
    } else {
      dup2(output[1], STDERR_FILENO);
    }
    // Before the change of user, because dropping from the bounding set needs CAP_SETPCAP, which
    // setuid away from root clears.
    ApplyFaults(setup.faults);
    if (setup.uid) {
      // The user id goes last: without root the groups could no longer be changed.
      if (setgroups(0, nullptr) != 0 || setgid(*setup.uid) != 0 || setuid(*setup.uid) != 0) {
        _exit(126);
      }
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a writing end, the read would never see the end of the output.
  if (output[1] >= 0) {
    close(output[1]);
  }
  ProgramRun run;
  auto deadline = std::chrono::steady_clock::now() + setup.limit;
  if (output[0] >= 0) {
    ReadUntil(output[0], deadline, run.output);
    close(output[0]);
  }
  int status = 0;
  // A program can close its output and run on, so waiting gets what is left of the same deadline.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      run.timedOut = true;
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace fault_test
