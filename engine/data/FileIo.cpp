/*
 * Reads whole files, replaces them through a flushed temporary file and a rename, and moves them
 * aside under a free name. A write runs in a fixed order: fill and flush the temporary file,
 * rename it over the target, then flush the folder. The writing and renaming helpers leave the
 * reason for a failure in errno, so their callers copy it before a clean-up call can overwrite it,
 * then build a Failure from it. The writer and the clean-up of leftovers share one suffix, which
 * must stay the same in both.
 */
#include "engine/data/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace engine {

namespace {

// A temporary file of WriteFileAtomically is "<file>" + kTemporarySuffix + six characters of
// mkostemp's alphabet.
constexpr std::string_view kTemporarySuffix = ".tmp-";
// Must equal the number of X's in the template that WriteFileAtomically gives to mkostemp, or
// RemoveUnfinishedWrites no longer recognises the leftovers.
constexpr size_t kTemporaryRandomLength = 6;

bool IsTemporaryOf(std::string_view name, std::string_view fileName) {
  // The exact length is checked first, which keeps both substr calls in range. For "a.json", the
  // name "a.json.tmp-Ab12Cd" has 6 + 5 + 6 = 17 characters and passes.
  if (name.size() != fileName.size() + kTemporarySuffix.size() + kTemporaryRandomLength ||
      !name.starts_with(fileName) || name.substr(fileName.size(), kTemporarySuffix.size()) != kTemporarySuffix) {
    return false;
  }
  std::string_view random = name.substr(name.size() - kTemporaryRandomLength);
  return std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string OsError(int error) { return std::generic_category().message(error); }

Failure StepFailed(const std::string& step, int error) {
  return Failure{step + ": " + OsError(error)};
}

// Writes all of `bytes`, going on after partial writes and interruptions.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      // A write that returns 0 sets no errno, so one is supplied for the caller's message.
      if (written == 0) {
        errno = EIO;
      }
      return false;
    }
    bytes.remove_prefix(size_t(written));
  }
  return true;
}

// Writes, flushes and closes the temporary file; errno tells why when it fails.
bool FillTemporary(int fd, std::string_view bytes) {
  // The data is flushed before the caller renames the file; otherwise a crash could leave the
  // final name on content that never reached the disk.
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // Kept because close may overwrite errno, and the first failure is the one to report.
  int error = errno;
  bool closed = ::close(fd) == 0;
  if (ok && !closed) {
    return false;
  }
  errno = error;
  return ok;
}

// Makes the rename itself durable. Folders on file systems that cannot be flushed (EINVAL)
// are accepted: the rename is done and visible there.
Result<void> SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    return StepFailed("opening the folder to flush it", error);
  }
  int result = ::fsync(fd);
  int error = errno;
  ::close(fd);
  if (result != 0 && error != EINVAL) {
    return StepFailed("flushing the folder", error);
  }
  return {};
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  auto folder = file.parent_path();
  // A bare file name has an empty parent path, which cannot be opened or listed, so it becomes the
  // current folder.
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// The errno of a failed read, or 0.
int ReadAll(int fd, std::string& bytes) {
  char buffer[16384];
  while (true) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) {
      return 0;
    }
    // An interrupted read matches neither this branch nor the next, so the loop simply reads
    // again.
    if (count < 0 && errno != EINTR) {
      return errno;
    }
    if (count > 0) {
      bytes.append(buffer, size_t(count));
    }
  }
}

}  // namespace

bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  // File systems without RENAME_NOREPLACE: a hard link also refuses an existing name.
  if (::link(from.c_str(), to.c_str()) != 0) {
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

Result<std::string> ReadWholeFile(const std::filesystem::path& file, int* osError) {
  int error = 0;
  std::string bytes;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
  } else {
    error = ReadAll(fd, bytes);
    ::close(fd);
  }
  if (osError) {
    *osError = error;
  }
  if (error != 0) {
    return Failure{OsError(error)};
  }
  return bytes;
}

Result<void> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  auto folder = FolderOf(file);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return Failure{"creating the folder " + folder.string() + ": " + ec.message()};
  }
  std::string temporary = file.string() + std::string(kTemporarySuffix) + "XXXXXX";
  // mkostemp fills in the X's in place, so `temporary` holds the real name from here on. Being in
  // the target's folder keeps the rename within one file system.
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    return StepFailed("creating a temporary file in " + folder.string(), error);
  }
  if (!FillTemporary(fd, bytes)) {
    int error = errno;
    ::unlink(temporary.c_str());
    return StepFailed("writing the temporary file " + temporary, error);
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return StepFailed("renaming the temporary file " + temporary, error);
  }
  return SyncFolder(folder);
}

size_t RemoveUnfinishedWrites(const std::filesystem::path& file) {
  std::string fileName = file.filename().string();
  std::error_code ec;
  size_t removed = 0;
  // A folder that cannot be opened sets `ec` and gives an empty range, so the result is 0.
  for (const auto& entry : std::filesystem::directory_iterator(FolderOf(file), ec)) {
    if (IsTemporaryOf(entry.path().filename().string(), fileName) && entry.is_regular_file(ec) &&
        std::filesystem::remove(entry.path(), ec)) {
      ++removed;
    }
  }
  return removed;
}

Result<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string_view tag) {
  std::string base = file.string() + "." + std::string(tag);
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    // With the tag "bad", "a.json" is tried as "a.json.bad", then "a.json.bad-2", up to
    // "a.json.bad-1000". Only EEXIST leads to the next name; another error would just repeat.
    std::filesystem::path target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    if (RenameNoReplace(file, target)) {
      return target;
    }
    int error = errno;
    if (error != EEXIST) {
      return StepFailed("renaming " + file.string() + " to " + target.string(), error);
    }
  }
  return Failure{"renaming " + file.string() + ": every name " + base + "-N is taken"};
}

}  // namespace engine
