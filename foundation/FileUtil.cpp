#include "foundation/FileUtil.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"

namespace UXUtil {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Guards and callbacks

// Runs `work`; any exception is logged and turns into false.
template <class Work>
bool Guarded(Work&& work) {
  try {
    work();
    return true;
  } catch (...) {
    engine::Log::Exception(std::current_exception());
    return false;
  }
}

// The one failure report of a callback form; an exception from it ends here, logged.
template <class Callback, class... Args>
void ReportFailure(const Callback& callback, Args&&... args) {
  if (callback) {
    Guarded([&] { callback(std::forward<Args>(args)...); });
  }
}

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The bytes a save writes; a bad offset throws before the file is touched.
std::span<const uint8_t> AfterOffset(std::span<const uint8_t> data, int32_t offset) {
  if (offset < 0 || static_cast<size_t>(offset) > data.size()) {
    throw std::out_of_range("offset " + std::to_string(offset) + " is outside the data's " +
                            std::to_string(data.size()) + " bytes");
  }
  return data.subspan(static_cast<size_t>(offset));
}

// ---------------------------------------------------------------------------------------------
// Descriptors

[[noreturn]] void ThrowErrno(const char* what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::system_category()));
}

// An open file descriptor, closed when it goes away; Close() reports a failed close.
class OpenFile {
 public:
  OpenFile(const fs::path& path, int flags) : _path(path), _fd(::open(path.c_str(), flags, 0666)) {
    if (_fd < 0) {
      ThrowErrno("cannot open file", path);
    }
  }
  ~OpenFile() {
    if (_fd >= 0) {
      ::close(_fd);
    }
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int Fd() const { return _fd; }
  const fs::path& Path() const { return _path; }

  void Close() {
    int fd = std::exchange(_fd, -1);
    if (::close(fd) != 0) {
      ThrowErrno("cannot close file", _path);
    }
  }

 private:
  fs::path _path;
  int _fd;
};

// write(2) may take fewer bytes than offered; loops until all are written.
void WriteAll(const OpenFile& file, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(file.Fd(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      ThrowErrno("cannot write file", file.Path());
    }
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
}

// Fills `buffer` from the file; returns the count read, short only when the file shrank.
size_t ReadAll(const OpenFile& file, std::span<uint8_t> buffer) {
  size_t filled = 0;
  while (filled < buffer.size()) {
    ssize_t n = ::read(file.Fd(), buffer.data() + filled, buffer.size() - filled);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      ThrowErrno("cannot read file", file.Path());
    }
    if (n == 0) {
      break;
    }
    filled += static_cast<size_t>(n);
  }
  return filled;
}

// Buffers from this size (bytes) on are prepared for a large sequential fill.
constexpr size_t kLargeBuffer = size_t{8} << 20;

// Fresh memory costs a page fault per page on first touch, which dominated reading a large file;
// populating the range in one call is about twice as fast. Only a hint: a kernel that refuses
// changes nothing but speed. (Huge pages were faster on idle memory but stalled in compaction
// when the page cache was full, so they are not asked for.)
void PrepareLargeBuffer(void* data, size_t size) {
  if (size < kLargeBuffer) {
    return;
  }
  auto pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  auto begin = (reinterpret_cast<uintptr_t>(data) + pageSize - 1) & ~(pageSize - 1);
  auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(pageSize - 1);
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// A buffer of `size` bytes; may throw std::bad_alloc or std::length_error.
template <class Buffer>
Buffer MakeBuffer(size_t size) {
  Buffer buffer;
  buffer.reserve(size);  // capacity only: the hints must come before the first touch
  PrepareLargeBuffer(buffer.data(), size);
  buffer.resize(size);
  return buffer;
}

uint64_t PhysicalMemoryBytes() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)
                                   : UINT64_MAX;
}

// Size of an opened regular file that one array can hold; anything else throws.
size_t ReadableSize(const OpenFile& file) {
  struct stat info {};
  if (::fstat(file.Fd(), &info) != 0) {
    ThrowErrno("cannot stat file", file.Path());
  }
  if (!S_ISREG(info.st_mode)) {
    // A pipe or device has no length to read up to and could block for ever.
    throw fs::filesystem_error("not a regular file", file.Path(),
                               std::make_error_code(std::errc::invalid_argument));
  }
  auto size = static_cast<uint64_t>(info.st_size);
  if (size > PhysicalMemoryBytes()) {
    // Refused up front: allocating it would fail late or get the process killed.
    throw fs::filesystem_error("file of " + std::to_string(size) + " bytes is larger than memory",
                               file.Path(), std::make_error_code(std::errc::file_too_large));
  }
  return static_cast<size_t>(size);
}

// ---------------------------------------------------------------------------------------------
// The guarded work of saves and reads

// A path that names something other than a folder; errors while looking count as missing.
bool IsExistingFile(const fs::path& path) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  return !ec && fs::exists(status) && !fs::is_directory(status);
}

// Creates the parent folders of a file about to be written; throws on failure.
void PrepareFolder(const fs::path& filePath) {
  if (fs::is_directory(filePath)) {
    return;  // the open fails later, inside the guarded part
  }
  fs::path parent = filePath.parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent);
  }
}

void WriteFile(const fs::path& path, std::span<const uint8_t> bytes) {
  if (fs::is_regular_file(fs::symlink_status(path))) {
    fs::remove(path);  // a fresh file: readers of the old one keep what they opened
  }
  OpenFile file(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC);
  // Reserving the blocks up front makes a large write cheaper for the file system. Only a hint:
  // KEEP_SIZE leaves the length to the write, so a failed write still shows what was written.
  if (!bytes.empty()) {
    ::fallocate(file.Fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size()));
  }
  WriteAll(file, bytes);
  file.Close();
}

// The whole file in one buffer (std::vector<uint8_t> or std::string), read under an exclusive
// lock so that a file another handle holds is refused rather than read half-written.
template <class Buffer>
Buffer ReadFile(const fs::path& path) {
  OpenFile file(path, O_RDWR | O_CLOEXEC);
  if (::flock(file.Fd(), LOCK_EX | LOCK_NB) != 0) {
    ThrowErrno("file is in use", path);
  }
  auto buffer = MakeBuffer<Buffer>(ReadableSize(file));
  auto* bytes = reinterpret_cast<uint8_t*>(buffer.data());
  buffer.resize(ReadAll(file, {bytes, buffer.size()}));
  file.Close();
  return buffer;
}

// ---------------------------------------------------------------------------------------------
// UTF-8

struct Utf8Sequence {
  size_t length;  // bytes; for an invalid one, its longest ill-formed prefix (at least 1)
  bool valid;
};

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF. The second
// byte's range depends on the lead byte; later ones are always 0x80..0xBF.
Utf8Sequence NextSequence(std::string_view text, size_t at) {
  auto lead = static_cast<uint8_t>(text[at]);
  if (lead < 0x80) {
    return {1, true};
  }
  size_t trailing = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    low = lead == 0xE0 ? 0xA0 : low;    // overlong below U+0800
    high = lead == 0xED ? 0x9F : high;  // surrogates U+D800..U+DFFF
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    low = lead == 0xF0 ? 0x90 : low;    // overlong below U+10000
    high = lead == 0xF4 ? 0x8F : high;  // above U+10FFFF
  } else {
    return {1, false};
  }
  size_t length = 1;
  while (length <= trailing && at + length < text.size()) {
    auto next = static_cast<uint8_t>(text[at + length]);
    if (next < low || next > high) {
      break;
    }
    ++length;
    low = 0x80;
    high = 0xBF;
  }
  return {length, length == trailing + 1};
}

// Each maximal ill-formed subsequence becomes one U+FFFD; valid text is returned as it came.
std::string DecodeUtf8(std::string text) {
  size_t at = 0;
  while (at < text.size()) {
    Utf8Sequence sequence = NextSequence(text, at);
    if (!sequence.valid) {
      break;
    }
    at += sequence.length;
  }
  if (at == text.size()) {
    return text;
  }
  std::string decoded(text, 0, at);
  while (at < text.size()) {
    Utf8Sequence sequence = NextSequence(text, at);
    if (sequence.valid) {
      decoded.append(text, at, sequence.length);
    } else {
      decoded += "\xEF\xBF\xBD";
    }
    at += sequence.length;
  }
  return decoded;
}

// ---------------------------------------------------------------------------------------------
// Copies and moves

// Only the parent is made here; a folder copy creates `to` itself.
void EnsureParentOf(const fs::path& to) {
  if (fs::is_directory(to)) {
    return;
  }
  fs::path parent = to.parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent);
  }
}

// Listed before any file is moved, so moving cannot disturb the listing.
std::vector<fs::path> FilesDirectlyIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() != ".meta") {
      files.push_back(entry.path());
    }
  }
  return files;
}

bool IsExcepted(const fs::path& file, const std::vector<std::string>& exceptList) {
  return std::find(exceptList.begin(), exceptList.end(), file.stem().string()) != exceptList.end();
}

void CopyReplacing(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// rename(2) replaces an existing file at `to`; across file systems it becomes copy and delete.
void MoveReplacing(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec == std::errc::cross_device_link) {
    CopyReplacing(from, to);
    fs::remove(from);
  } else if (ec) {
    throw fs::filesystem_error("cannot move file", from, to, ec);
  }
}

void MoveOrCopy(const fs::path& from, const fs::path& to, const std::vector<std::string>& exceptList) {
  if (IsExcepted(from, exceptList)) {
    CopyReplacing(from, to);
  } else {
    MoveReplacing(from, to);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Immediate forms

bool FileUtil::Save(const std::string& filePath, std::span<const uint8_t> data, int32_t offset) {
  std::span<const uint8_t> bytes;
  if (!Guarded([&] { bytes = AfterOffset(data, offset); })) {
    return false;
  }
  PrepareFolder(filePath);
  return Guarded([&] { WriteFile(filePath, bytes); });
}

bool FileUtil::Save(const std::string& filePath, std::string_view text, int32_t offset) {
  return Save(filePath, AsBytes(text), offset);
}

std::optional<std::vector<uint8_t>> FileUtil::ReadBytes(const std::string& filePath) {
  std::optional<std::vector<uint8_t>> bytes;
  if (IsExistingFile(filePath)) {
    Guarded([&] { bytes = ReadFile<std::vector<uint8_t>>(filePath); });
  }
  return bytes;
}

std::optional<std::string> FileUtil::ReadString(const std::string& filePath) {
  std::optional<std::string> text;
  if (IsExistingFile(filePath)) {
    Guarded([&] { text = DecodeUtf8(ReadFile<std::string>(filePath)); });
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Callback forms

void FileUtil::SaveWithCallback(const std::string& filePath, std::span<const uint8_t> data,
                                const SaveCallback& callback, int32_t offset) {
  bool reported = Guarded([&] {
    std::span<const uint8_t> bytes = AfterOffset(data, offset);
    PrepareFolder(filePath);
    WriteFile(filePath, bytes);
    if (callback) {
      callback(true);
    }
  });
  if (!reported) {
    ReportFailure(callback, false);
  }
}

void FileUtil::SaveWithCallback(const std::string& filePath, std::string_view text,
                                const SaveCallback& callback, int32_t offset) {
  SaveWithCallback(filePath, AsBytes(text), callback, offset);
}

void FileUtil::ReadBytesWithCallback(const std::string& filePath, const BytesCallback& callback) {
  bool reported = IsExistingFile(filePath) && Guarded([&] {
    auto bytes = ReadFile<std::vector<uint8_t>>(filePath);
    if (callback) {
      callback(true, std::move(bytes));
    }
  });
  if (!reported) {
    ReportFailure(callback, false, std::nullopt);
  }
}

void FileUtil::ReadStringWithCallback(const std::string& filePath, const TextCallback& callback) {
  bool reported = IsExistingFile(filePath) && Guarded([&] {
    auto text = DecodeUtf8(ReadFile<std::string>(filePath));
    if (callback) {
      callback(true, std::move(text));
    }
  });
  if (!reported) {
    ReportFailure(callback, false, std::nullopt);
  }
}

// ---------------------------------------------------------------------------------------------
// Background forms

void FileUtil::SaveAsync(std::string filePath, std::vector<uint8_t> data, SaveCallback callback,
                         int32_t offset) {
  engine::ThreadPool::Shared().Submit(
      [filePath = std::move(filePath), data = std::move(data), callback = std::move(callback), offset] {
        SaveWithCallback(filePath, std::span<const uint8_t>(data), callback, offset);
      });
}

void FileUtil::SaveAsync(std::string filePath, std::string text, SaveCallback callback,
                         int32_t offset) {
  engine::ThreadPool::Shared().Submit(
      [filePath = std::move(filePath), text = std::move(text), callback = std::move(callback), offset] {
        SaveWithCallback(filePath, std::string_view(text), callback, offset);
      });
}

void FileUtil::ReadBytesAsync(std::string filePath, BytesCallback callback) {
  engine::ThreadPool::Shared().Submit(
      [filePath = std::move(filePath), callback = std::move(callback)] {
        ReadBytesWithCallback(filePath, callback);
      });
}

void FileUtil::ReadStringAsync(std::string filePath, TextCallback callback) {
  engine::ThreadPool::Shared().Submit(
      [filePath = std::move(filePath), callback = std::move(callback)] {
        ReadStringWithCallback(filePath, callback);
      });
}

// ---------------------------------------------------------------------------------------------
// Folders, copies and moves

void FileUtil::CreateDirectory(const std::string& path) {
  if (!fs::is_directory(path)) {
    fs::create_directories(path);
  }
}

void FileUtil::CopyFileOrDirectory(const std::string& from, const std::string& to) {
  EnsureParentOf(to);
  if (!fs::is_directory(from)) {
    CopyReplacing(from, to);
    return;
  }
  fs::create_directories(to);
  for (const fs::path& file : FilesDirectlyIn(from)) {
    CopyReplacing(file, fs::path(to) / file.filename());
  }
}

void FileUtil::MoveFileOrDirectory(const std::string& from, const std::string& to,
                                   const std::vector<std::string>& exceptList) {
  EnsureParentOf(to);
  if (!fs::is_directory(from)) {
    MoveOrCopy(from, to, exceptList);
    return;
  }
  fs::create_directories(to);
  for (const fs::path& file : FilesDirectlyIn(from)) {
    MoveOrCopy(file, fs::path(to) / file.filename(), exceptList);
  }
}

}  // namespace UXUtil
