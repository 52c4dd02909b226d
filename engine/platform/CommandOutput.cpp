#include "engine/platform/CommandOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// Closes a descriptor when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) {
      close(fd);
    }
  }
};

// Reads the pipe until end of file, the deadline or the size limit; false on the last two.
bool ReadAll(int fd, Clock::time_point deadline, std::string& out) {
  char buffer[4096];
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      return false;
    }
    pollfd ready{fd, POLLIN, 0};
    int polled = poll(&ready, 1, int(left));
    if (polled < 0 && errno == EINTR) {
      continue;
    }
    if (polled <= 0) {
      return false;
    }
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return true;  // end of file (or an error that ends the stream)
    }
    if (out.size() + size_t(got) > kMaxOutputBytes) {
      return false;
    }
    out.append(buffer, size_t(got));
  }
}

// Waits for the child until the deadline, then kills it; it is reaped either way. False when it
// had to be killed.
bool Reap(pid_t pid, Clock::time_point deadline, int& status) {
  while (Clock::now() < deadline) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) {
      return done == pid;
    }
    usleep(2000);  // 2 ms: a query's process exits in tens of milliseconds
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

}  // namespace

Result<std::string> CommandOutput(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
  if (arguments.empty() || arguments.front().empty()) {
    return Failure{"no program to start"};
  }
  const Clock::time_point deadline = Clock::now() + limit;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return Failure{std::string("no pipe for ") + arguments.front() + ": " + std::strerror(errno)};
  }
  Fd reader{ends[0]};
  Fd writer{ends[1]};
  std::vector<std::string> copies = arguments;  // posix_spawnp takes non-const strings
  std::vector<char*> argv;
  for (std::string& argument : copies) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writer.fd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int error = posix_spawnp(&pid, copies.front().c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    return Failure{"could not start " + arguments.front() + ": " + std::strerror(error)};
  }
  close(writer.fd);  // the child holds the only write end now, so its exit ends the stream
  writer.fd = -1;
  std::string out;
  bool complete = ReadAll(reader.fd, deadline, out);
  if (!complete) {
    kill(pid, SIGKILL);
  }
  int status = 0;
  complete = Reap(pid, deadline, status) && complete;
  if (!complete) {
    return Failure{arguments.front() + " gave no complete answer within " + std::to_string(limit.count()) + " ms"};
  }
  if (WIFSIGNALED(status)) {
    return Failure{arguments.front() + " was ended by signal " + std::to_string(WTERMSIG(status))};
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Failure{arguments.front() + " exited with status " + std::to_string(WEXITSTATUS(status))};
  }
  return out;
}

}  // namespace engine
