#include "app/ProcessSetup.h"

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace app {

namespace {

bool IsAbsolute(const char* value) { return value && value[0] == '/'; }

// The home of the passwd entry of the real user; empty when there is none (or it is not an
// absolute path).
std::filesystem::path PasswdHome() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? size_t(hint) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  // ERANGE: the entry does not fit; grow up to 1 MiB (entries are a few hundred bytes).
  while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0 || !found || !IsAbsolute(found->pw_dir)) {
    return {};
  }
  return found->pw_dir;
}

// glibc gives each thread that allocates at once with another a heap of its own, up to eight per
// core, and keeps what is freed in each for reuse there. The decoders', the loaders' and the
// pool's threads fill a dozen heaps with memory the next burst, on other threads, does not reuse:
// about 20 MiB of the peak of an episode played after the list (bench/app-playback). Two heaps
// may cost a few per cent more CPU in playback (within the benchmark's noise); MALLOC_ARENA_MAX
// in the environment still decides.
// Under a sanitizer the heap is the sanitizer's, and the setting changes nothing.
void BoundHeaps() {
#if defined(__GLIBC__)
  constexpr int kHeaps = 2;
  if (!std::getenv("MALLOC_ARENA_MAX")) {
    ::mallopt(M_ARENA_MAX, kHeaps);
  }
#endif
}

}  // namespace

void PrepareProcess() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() gives the lowest free number, which is `fd`: the ones below are open by now.
      int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        ::close(opened);
      }
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  BoundHeaps();
}

engine::Result<std::filesystem::path> HomeFolder() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) {
    return std::filesystem::path(home);
  }
  std::filesystem::path fromPasswd = PasswdHome();
  if (fromPasswd.empty()) {
    return engine::Failure{"no home folder: HOME is " + std::string(home ? "not an absolute path" : "unset") +
                           " and user " + std::to_string(::getuid()) +
                           " has no home in the passwd database; set HOME (or XDG_CONFIG_HOME and "
                           "XDG_DATA_HOME, or --config and --data-dir)"};
  }
  static bool told = false;  // the config and the data folder both ask
  if (!std::exchange(told, true)) {
    engine::Log::Info("home: " + fromPasswd.string() + " (from the passwd database; HOME is " +
                      (home ? "not an absolute path" : "unset") + ")");
  }
  return fromPasswd;
}

engine::Result<std::filesystem::path> XdgHome(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (IsAbsolute(value)) {
    return std::filesystem::path(value);
  }
  engine::Result<std::filesystem::path> home = HomeFolder();
  if (!home) {
    return home;
  }
  return home.value() / fallback;
}

engine::Result<void> CreatePrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const auto& part : folder.lexically_normal()) {
    made /= part;
    if (part.empty() || made == made.root_path()) {
      continue;
    }
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      return engine::Failure{"cannot make the folder " + made.string() + ": " +
                             std::generic_category().message(errno)};
    }
  }
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return engine::Failure{"cannot make the folder " + folder.string() + ": something else has its name"};
  }
  return {};
}

}  // namespace app
