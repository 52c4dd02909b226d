#include "ChildProcess.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace fault_test {

namespace {

// Between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecUnderFaults(const char* self, char* const* arguments, char* const* environment,
                                  const ChildFaults& faults) {
  if (faults.fileSizeLimit != RLIM_INFINITY) {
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
      prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    }
  }
  execve(self, arguments, environment);
  _exit(127);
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
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunChild(const std::string& test, const std::vector<std::string>& environment, const ChildFaults& faults) {
  pid_t child = StartChild(test, environment, faults);
  return child < 0 ? -1 : WaitChild(child);
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace fault_test
