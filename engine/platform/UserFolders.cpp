/*
 * Finds the user's base folders and creates private ones. XdgHome takes the named variable when it
 * is usable and otherwise goes through HomeFolder, which tries HOME and then the passwd database.
 * Relative and empty values are passed over at both levels. CreatePrivateFolders stands apart and
 * works on whatever path the caller chose.
 */
#include "engine/platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {

bool IsAbsolute(const char* value) { return value && value[0] == '/'; }

// The home of the passwd entry of the real user; empty when there is none (or it is not an
// absolute path).
std::filesystem::path PasswdHome() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit; the buffer then starts at 4096 bytes and can
  // double eight times before reaching 1 MiB.
  std::vector<char> buffer(hint > 0 ? size_t(hint) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  // ERANGE: the entry does not fit; grow up to 1 MiB (entries are a few hundred bytes).
  while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked.
  if (error != 0 || !found || !IsAbsolute(found->pw_dir)) {
    return {};
  }
  // pw_dir points into the local buffer; converting it to a path copies the text before the buffer
  // goes away.
  return found->pw_dir;
}

}  // namespace

Result<std::filesystem::path> HomeFolder() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) {
    return std::filesystem::path(home);
  }
  std::filesystem::path fromPasswd = PasswdHome();
  if (fromPasswd.empty()) {
    return Failure{"no home folder: HOME is " + std::string(home ? "not an absolute path" : "unset") +
                           " and user " + std::to_string(::getuid()) +
                           " has no home in the passwd database; set HOME (or XDG_CONFIG_HOME and "
                           "XDG_DATA_HOME, or --config and --data-dir)"};
  }
  static std::atomic<bool> told = false;  // the config, the data and the cache folder all ask
  // exchange lets one caller through even when several threads arrive together.
  if (!told.exchange(true)) {
    Log::Info("home: " + fromPasswd.string() + " (from the passwd database; HOME is " +
                      (home ? "not an absolute path" : "unset") + ")");
  }
  return fromPasswd;
}

Result<std::filesystem::path> XdgHome(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (IsAbsolute(value)) {
    return std::filesystem::path(value);
  }
  Result<std::filesystem::path> home = HomeFolder();
  if (!home) {
    return home;
  }
  return home.value() / fallback;
}

Result<void> CreatePrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const auto& part : folder.lexically_normal()) {
    made /= part;
    // "/a/b/" splits into "/", "a", "b" and an empty part: the root and the empty part are
    // skipped, leaving mkdir for /a and /a/b.
    if (part.empty() || made == made.root_path()) {
      continue;
    }
    // EEXIST also covers another process making the folder first, but a plain file gives it too,
    // hence the stat after the loop.
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      return Failure{"cannot make the folder " + made.string() + ": " +
                             std::generic_category().message(errno)};
    }
  }
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return Failure{"cannot make the folder " + folder.string() + ": something else has its name"};
  }
  return {};
}

}  // namespace engine
