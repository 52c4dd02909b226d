#pragma once
// Runs one test of this binary again in a child process, under faults set between fork and
// exec: a file-size limit (what a full disk looks like to a writer, without filling one) and,
// for root, the loss of the capabilities that let it ignore permission bits (so a read-only
// folder is read-only to it too). The child re-executes the binary rather than running on in
// the forked copy, so it starts with its own threads (thread pool, network thread) and locks.
//
// The child test reads what to do from environment variables and skips when they are unset,
// so it does nothing as a test of its own.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace fault_test {

struct ChildFaults {
  // Bytes a file may grow to (RLIMIT_FSIZE). SIGXFSZ is ignored, so a write past it fails with
  // EFBIG ("File too large") instead of killing the child.
  rlim_t fileSizeLimit = RLIM_INFINITY;
  // Drops CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER from the child's bounding set, so
  // that even root obeys the permission bits after exec. Nothing changes for other users.
  bool obeyPermissions = false;
  // Not a fault: sends the child's standard output and error to /dev/null (for children that
  // are started many times).
  bool quiet = false;
};

// Exit code of a child that found its fault not in effect (e.g. a root without CAP_SETPCAP
// that could not give up overriding permissions); the parent skips that case.
constexpr int kFaultNotInEffect = 77;

// Starts this binary running only `test` ("Suite.Name"), with `environment` ("NAME=value")
// added to the parent's. File descriptors without close-on-exec stay open in the child.
pid_t StartChild(const std::string& test, const std::vector<std::string>& environment, const ChildFaults& faults);
// Waits for `child`: its exit code, or 128 + the signal that ended it.
int WaitChild(pid_t child);
// StartChild, then WaitChild.
int RunChild(const std::string& test, const std::vector<std::string>& environment, const ChildFaults& faults);

// The value of `name` in the environment; empty when unset.
std::string Env(const char* name);

// Another program run under hostile conditions (the app's own binary, for its start-up).
struct ProgramSetup {
  std::vector<std::string> environment;  // the whole environment ("NAME=value")
  ChildFaults faults;
  std::optional<uid_t> uid;              // run as this user and group id (root only)
  enum class Output { Captured, ClosedPipe, ClosedStandardError } output = Output::Captured;
  std::chrono::seconds limit{60};        // killed after this (a hang is a failure, not a wait)
};

struct ProgramRun {
  int exitCode = -1;    // or 128 + the signal that ended it
  bool timedOut = false;
  std::string output;   // standard output and error, when captured
};

// Runs `arguments` (program first) with SIGPIPE back at its default (the test runner's
// disposition would otherwise carry over) and, by `output`: standard output and error captured
// through a pipe; both on a pipe whose reading end is already closed; or standard output
// captured and descriptor 2 closed (the first file the program opens then gets that number).
ProgramRun RunProgram(const std::vector<std::string>& arguments, const ProgramSetup& setup);

}  // namespace fault_test
