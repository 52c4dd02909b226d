/*
 * Reads a small file whole through one descriptor: open, check its kind, check its size, read,
 * then check the size again. Since fstat asks the open descriptor and not the path, the file that
 * was judged is the one that is read, even if the path is replaced meanwhile. The refusal helpers
 * end in Refuse, which sets the caller's error kind together with the message.
 */
#include "engine/data/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace engine {

namespace {

std::string OsError(int error) { return std::generic_category().message(error); }

Failure Refuse(SmallFileError* why, SmallFileError kind, std::string message) {
  if (why) {
    *why = kind;
  }
  return Failure{std::move(message)};
}

Failure NotRegular(SmallFileError* why, mode_t mode) {
  return Refuse(why, SmallFileError::NotRegular, "it is " + std::string(FileKindName(mode)) + ", not a regular file");
}

std::string CapText(const SmallFileKind& kind) {
  return "the " + ByteCountText(kind.maxBytes) + " a " + std::string(kind.name) + " may hold";
}

Failure TooLarge(SmallFileError* why, uint64_t bytes, const SmallFileKind& kind) {
  return Refuse(why, SmallFileError::TooLarge, "it holds " + ByteCountText(bytes) + ", more than " + CapText(kind));
}

Failure OpenFailed(SmallFileError* why, const std::filesystem::path& file, int error) {
  if (error == ENOENT || error == ENOTDIR) {
    return Refuse(why, SmallFileError::Missing, OsError(error));
  }
  // A socket cannot be opened at all (ENXIO); say what it is rather than "No such device".
  struct stat status {};
  // There is no descriptor to ask here, so the path is looked up again. That lookup may overwrite
  // errno, but the open's code is held in `error`. If the lookup fails or finds a regular file,
  // the plain OS message below is used.
  if (error == ENXIO && ::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    return NotRegular(why, status.st_mode);
  }
  return Refuse(why, SmallFileError::Unreadable, OsError(error));
}

// Reads to the end, or until more than `cap` bytes came; the errno of a failed read, or 0.
int ReadUpTo(int fd, uint64_t cap, std::string& bytes) {
  char buffer[16384];
  // With `<=`, a file of exactly `cap` bytes gets one more read, which either meets the end or
  // shows that there is more. The string overshoots by at most one buffer: a cap of 65536 ends at
  // 81920 bytes or fewer.
  while (bytes.size() <= cap) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) {
      return 0;
    }
    if (count < 0) {
      // A signal arrived before any data was read, so nothing is lost by trying again.
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    bytes.append(buffer, size_t(count));
  }
  return 0;
}

}  // namespace

Result<std::string> ReadSmallFile(const std::filesystem::path& file, const SmallFileKind& kind, SmallFileError* why) {
  if (why) {
    *why = SmallFileError::None;
  }
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. O_NOCTTY: a
  // terminal named here must not become the controlling one.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return OpenFailed(why, file, errno);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    // Saved first, because close may set errno itself.
    int error = errno;
    ::close(fd);
    return Refuse(why, SmallFileError::Unreadable, OsError(error));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return NotRegular(why, status.st_mode);
  }
  if (uint64_t(status.st_size) > kind.maxBytes) {
    ::close(fd);
    return TooLarge(why, uint64_t(status.st_size), kind);
  }
  std::string bytes;
  bytes.reserve(size_t(status.st_size));  // at most the cap
  int error = ReadUpTo(fd, kind.maxBytes, bytes);
  ::close(fd);
  if (error != 0) {
    return Refuse(why, SmallFileError::Unreadable, OsError(error));
  }
  // ReadUpTo returns 0 both at the end of the file and on passing the cap; only the length tells
  // the two apart.
  if (bytes.size() > kind.maxBytes) {
    return Refuse(why, SmallFileError::TooLarge, "it grew past " + CapText(kind) + " while it was read");
  }
  return bytes;
}

std::string_view FileKindName(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a file of unknown kind";
}

std::string ByteCountText(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes == 1) {
    return "1 byte";
  }
  int unit = -1;
  uint64_t scale = 1;
  // The unit test comes first: it stops the loop at EiB, before `scale * 1024` could overflow.
  // 65536 divides once and gives "64 KiB"; 1536 does not divide by 1024 and stays "1536 bytes", as
  // does 0.
  while (unit + 1 < int(std::size(kUnits)) && bytes >= scale * 1024 && bytes % (scale * 1024) == 0) {
    scale *= 1024;
    ++unit;
  }
  return std::to_string(bytes / scale) + " " + (unit < 0 ? "bytes" : kUnits[unit]);
}

}  // namespace engine
