/*
 * Saves a picture through a temporary file that takes the target's name only after its checks have
 * passed. SaveScreenshotFile hands the temporary path to the writer, then checks, flushes and
 * closes the file through its own descriptor before the rename. Each early return leaves the
 * cleanup to Temporary's destructor.
 */
#include "app/core/ScreenshotFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "engine/data/SmallFile.h"

namespace app {

namespace {

constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint64_t kChunkOverhead = 12;      // length, type and CRC, 4 bytes each
constexpr uint32_t kMaxChunkLength = 0x7fffffff;  // the format's limit

std::string OsError(int error) { return std::generic_category().message(error); }

// A short read, as at the end of the file, counts as a failure just like an error.
bool ReadAt(int fd, void* into, size_t count, uint64_t offset) {
  return ::pread(fd, into, count, off_t(offset)) == ssize_t(count);
}

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not fit
// a signed int.
uint32_t BigEndian32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// A temporary file that is removed unless it was renamed into place.
class Temporary {
 public:
  explicit Temporary(const std::filesystem::path& file) : _path(file.string() + ".tmp-XXXXXX") {
    // mkostemp writes the chosen name over the X's in _path, so path() is the real name. It lies
    // in the target's own folder, which keeps the later rename within one directory.
    _fd = ::mkostemp(_path.data(), O_CLOEXEC);
    _error = _fd < 0 ? errno : 0;
    _created = _fd >= 0;
  }
  ~Temporary() {
    if (_fd >= 0) {
      ::close(_fd);
    }
    if (_created && !_renamed) {
      ::unlink(_path.c_str());
    }
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  int fd() const { return _fd; }
  int error() const { return _error; }
  const std::string& path() const { return _path; }
  // Closes the file, reporting a failed close (a write error the OS reports only then).
  int Close() {
    int result = ::close(_fd);
    // Cleared even after a failed close, so that the destructor does not close the same number
    // again.
    _fd = -1;
    return result == 0 ? 0 : errno;
  }
  void Renamed() { _renamed = true; }

 private:
  std::string _path;
  int _fd = -1;
  int _error = 0;
  bool _created = false;  // only a file this made is ever removed
  bool _renamed = false;
};

}  // namespace

engine::Result<void> CheckPngStructure(int fd, uint64_t size) {
  std::array<unsigned char, 8> bytes{};
  if (size < kPngSignature.size() || !ReadAt(fd, bytes.data(), bytes.size(), 0) || bytes != kPngSignature) {
    return engine::Failure{"the file written is not a PNG (" + std::to_string(size) + " bytes)"};
  }
  uint64_t offset = kPngSignature.size();
  for (bool first = true;; first = false) {
    if (offset + kChunkOverhead > size || !ReadAt(fd, bytes.data(), 8, offset)) {
      return engine::Failure{"the PNG written is cut short after " + std::to_string(size) + " bytes"};
    }
    uint32_t length = BigEndian32(bytes.data());
    std::string type(reinterpret_cast<const char*>(bytes.data() + 4), 4);
    if (length > kMaxChunkLength || (first && type != "IHDR")) {
      return engine::Failure{"the PNG written is malformed at byte " + std::to_string(offset)};
    }
    // The sum is 64-bit, so the largest length cannot wrap it. An IHDR of 13 data bytes at offset
    // 8 leads to 8 + 12 + 13 = 33, where the next chunk starts.
    offset += kChunkOverhead + length;
    if (offset > size) {
      return engine::Failure{"the PNG written is cut short after " + std::to_string(size) + " bytes"};
    }
    if (type == "IEND") {
      if (offset != size) {
        return engine::Failure{"the PNG written holds " + std::to_string(size - offset) + " bytes after its end"};
      }
      return {};
    }
  }
}

engine::Result<void> SaveScreenshotFile(const std::filesystem::path& file, const PngWriter& write) {
  struct stat status {};
  // A path that does not exist fails stat and passes on: that is simply a new file.
  if (::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    return engine::Failure{"it is " + std::string(engine::FileKindName(status.st_mode)) + ", not a regular file"};
  }
  // Kept open from before the write, so that the flush reports any write-back error since then.
  Temporary temporary(file);
  if (temporary.fd() < 0) {
    return engine::Failure{"cannot make a temporary file beside it: " + OsError(temporary.error())};
  }
  if (!write(temporary.path())) {
    return engine::Failure{"the picture could not be encoded or written"};
  }
  struct stat written {};
  // The size comes from the descriptor opened before the write, so the writer must fill that very
  // file. One that put another file at the path would leave 0 bytes here and fail the check.
  if (::fstat(temporary.fd(), &written) != 0) {
    return engine::Failure{OsError(errno)};
  }
  if (auto whole = CheckPngStructure(temporary.fd(), uint64_t(written.st_size)); !whole) {
    return whole;
  }
  if (::fsync(temporary.fd()) != 0) {
    return engine::Failure{"flushing it to the disk: " + OsError(errno)};
  }
  if (int error = temporary.Close(); error != 0) {
    return engine::Failure{"closing it: " + OsError(error)};
  }
  if (::rename(temporary.path().c_str(), file.c_str()) != 0) {
    return engine::Failure{"renaming the temporary file into place: " + OsError(errno)};
  }
  // From here the temporary name is gone, and the destructor must not unlink it.
  temporary.Renamed();
  return {};
}

}  // namespace app
