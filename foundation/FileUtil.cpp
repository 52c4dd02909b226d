#include "foundation/FileUtil.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Utf8.h"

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

// write(2) may take fewer bytes than offered; loops until all are written. When the disk or quota
// is full, waitForSpace() may free space (true) for one more try.
template <class WaitForSpace>
void WriteAll(const OpenFile& file, std::span<const uint8_t> bytes, const WaitForSpace& waitForSpace) {
  while (!bytes.empty()) {
    ssize_t n = ::write(file.Fd(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || ((errno == ENOSPC || errno == EDQUOT) && waitForSpace())) {
        continue;
      }
      ThrowErrno("cannot write file", file.Path());
    }
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
}

// ---------------------------------------------------------------------------------------------
// Large files

// Files (bytes) from this size on are read in slices on several threads, and an old file of this
// size is freed on a helper thread while its replacement is written.
constexpr size_t kLargeFile = size_t{64} << 20;
// The smallest slice (bytes) worth a thread of its own.
constexpr size_t kMinSlice = size_t{16} << 20;
// Threads, the caller's included, that pre-fault a large buffer. Page faults contend on the
// kernel's page lists: past four threads they got slower here, not faster.
constexpr unsigned kFaultThreads = 4;
// Threads, the caller's included, that copy a large file from the page cache (or the disk);
// this scaled up to eight threads here.
constexpr unsigned kReadThreads = 8;
constexpr unsigned kMaxSlices = std::max(kFaultThreads, kReadThreads);

// CPUs this process may run on (taskset, cpusets), at least 1.
unsigned UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) != 0) {
    return 1;
  }
  return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

// One part of a buffer, [begin, end) in bytes from its start.
struct Slice {
  size_t begin;
  size_t end;
};

// How a buffer of `size` bytes is cut: `count` slices of `length` bytes, the last one shorter.
struct Slicing {
  unsigned count;
  size_t length;
};

// Slice lengths are whole multiples of this (bytes), so slices meet at page boundaries.
constexpr size_t kSliceAlignment = size_t{2} << 20;

// One slice for a buffer below kLargeFile; else up to `maxThreads` (and no more than the usable
// CPUs) slices of at least kMinSlice bytes.
Slicing SlicingOf(size_t size, unsigned maxThreads) {
  if (size < kLargeFile) {
    return {1, size};
  }
  auto threads = std::min<size_t>({maxThreads, UsableCpus(), size / kMinSlice});
  size_t length = (size / threads + kSliceAlignment - 1) / kSliceAlignment * kSliceAlignment;
  return {static_cast<unsigned>((size + length - 1) / length), length};
}

// Runs work(index, slice) over the slices of a `size`-byte buffer (SlicingOf), each on a thread
// of its own, slice 0 on the calling thread; a small buffer is one slice on the calling thread
// alone. Every thread is joined before this returns; then the first exception of a slice is
// rethrown. A thread that cannot be started leaves its slice to the calling thread.
template <class Work>
void ForEachSlice(size_t size, unsigned maxThreads, const Work& work) {
  Slicing slicing = SlicingOf(size, maxThreads);
  std::array<std::exception_ptr, kMaxSlices> errors{};
  auto run = [&](unsigned index) {
    try {
      size_t begin = index * slicing.length;
      work(index, Slice{begin, std::min(size, begin + slicing.length)});
    } catch (...) {
      errors[index] = std::current_exception();
    }
  };
  std::array<std::thread, kMaxSlices> helpers;
  for (unsigned index = 1; index < slicing.count; ++index) {
    try {
      helpers[index] = std::thread(run, index);
    } catch (...) {  // no thread to spare (or no memory for one): this thread does the slice
      run(index);
    }
  }
  run(0);
  for (std::thread& helper : helpers) {
    if (helper.joinable()) {
      helper.join();
    }
  }
  for (const std::exception_ptr& error : errors) {
    if (error) {
      std::rethrow_exception(error);
    }
  }
}

// Fills `buffer` from the file's bytes at `offset` on; returns the count read, short only when
// the file shrank. pread(2) leaves the shared file position alone, so slices can run at once.
size_t ReadAt(const OpenFile& file, std::span<uint8_t> buffer, size_t offset) {
  size_t filled = 0;
  while (filled < buffer.size()) {
    ssize_t n = ::pread(file.Fd(), buffer.data() + filled, buffer.size() - filled,
                        static_cast<off_t>(offset + filled));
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

// Fills `buffer` from the start of the file, a large one in slices on several threads. Returns
// the count read up to the first slice that came short (the file shrank meanwhile), where a
// sequential read would have stopped too.
size_t ReadAll(const OpenFile& file, std::span<uint8_t> buffer) {
  struct Outcome {
    size_t end = 0;  // bytes from the buffer's start up to the slice's last byte read
    bool complete = true;
  };
  std::array<Outcome, kMaxSlices> outcomes{};
  ForEachSlice(buffer.size(), kReadThreads, [&](unsigned index, Slice slice) {
    size_t length = slice.end - slice.begin;
    size_t filled = ReadAt(file, buffer.subspan(slice.begin, length), slice.begin);
    outcomes[index] = {slice.begin + filled, filled == length};
  });
  auto shortSlice = std::find_if(outcomes.begin(), outcomes.end(),
                                 [](const Outcome& outcome) { return !outcome.complete; });
  return shortSlice == outcomes.end() ? buffer.size() : shortSlice->end;
}

// Buffers from this size (bytes) on are prepared for a large sequential fill.
constexpr size_t kLargeBuffer = size_t{8} << 20;

// Fresh memory costs a page fault per page on first touch, which dominated reading a large file;
// populating the range in one call is about twice as fast, and a large buffer is populated in
// slices on a few threads. Only a hint: a kernel that refuses changes nothing but speed. (Huge
// pages were faster on idle memory but stalled in compaction when the page cache was full, so
// they are not asked for.)
void PrepareLargeBuffer(void* data, size_t size) {
  if (size < kLargeBuffer) {
    return;
  }
  auto pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  auto begin = (reinterpret_cast<uintptr_t>(data) + pageSize - 1) & ~(pageSize - 1);
  auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(pageSize - 1);
  // Slice lengths are multiples of the page size, so each slice starts and ends on a page.
  ForEachSlice(end - begin, kFaultThreads, [&](unsigned, Slice slice) {
    ::madvise(reinterpret_cast<void*>(begin + slice.begin), slice.end - slice.begin,
              MADV_POPULATE_WRITE);
  });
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

// Size of an opened regular file; anything else throws.
uint64_t RegularFileSize(const OpenFile& file) {
  struct stat info {};
  if (::fstat(file.Fd(), &info) != 0) {
    ThrowErrno("cannot stat file", file.Path());
  }
  if (!S_ISREG(info.st_mode)) {
    // A pipe or device has no length to read up to and could block for ever.
    throw fs::filesystem_error("not a regular file", file.Path(),
                               std::make_error_code(std::errc::invalid_argument));
  }
  return static_cast<uint64_t>(info.st_size);
}

// Size of an opened regular file that one array can hold; anything else throws.
size_t ReadableSize(const OpenFile& file) {
  uint64_t size = RegularFileSize(file);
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

// Removes the regular file at a path about to be written, so that the save makes a fresh file and
// readers of the old one keep what they opened. Unlinking a file frees its blocks and page cache
// at once, and on a file system mounted with online discard that waits for the device (about
// 0.5 s per GiB here). For a large old file an O_PATH handle keeps the inode past the unlink, and
// closing it on a helper thread frees the file while the new one is written; the destructor
// joins that thread, so the save still returns only after the work is done, and a write that
// finds the disk full waits for it and tries again, as it would have found the space freed.
class OldFileRemoval {
 public:
  explicit OldFileRemoval(const fs::path& path) {
    if (!fs::is_regular_file(fs::symlink_status(path))) {
      return;
    }
    int handle = HandleIfLarge(path);
    try {
      fs::remove(path);
    } catch (...) {
      CloseHandle(handle);
      throw;
    }
    if (handle >= 0) {
      try {
        _release = std::thread(CloseHandle, handle);
      } catch (...) {  // no thread to spare: free it here, as a plain unlink would have
        CloseHandle(handle);
      }
    }
  }
  ~OldFileRemoval() { Finish(); }
  OldFileRemoval(const OldFileRemoval&) = delete;
  OldFileRemoval& operator=(const OldFileRemoval&) = delete;

  // Waits until the old file's space is free; false when there was nothing left to wait for.
  bool Finish() {
    if (!_release.joinable()) {
      return false;
    }
    _release.join();
    return true;
  }

 private:
  // An O_PATH handle (no read right needed, no open side effects) on a large regular file, or -1.
  static int HandleIfLarge(const fs::path& path) {
    int handle = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (handle >= 0 && (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) ||
                        static_cast<uint64_t>(info.st_size) < kLargeFile)) {
      CloseHandle(std::exchange(handle, -1));
    }
    return handle;
  }
  static void CloseHandle(int handle) {
    if (handle >= 0) {
      ::close(handle);  // an O_PATH close reports nothing worth acting on
    }
  }

  std::thread _release;
};

void WriteFile(const fs::path& path, std::span<const uint8_t> bytes) {
  OldFileRemoval removal(path);
  OpenFile file(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC);
  // Reserving the blocks up front makes a large write cheaper for the file system. Only a hint:
  // KEEP_SIZE leaves the length to the write, so a failed write still shows what was written.
  if (!bytes.empty()) {
    ::fallocate(file.Fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size()));
  }
  // The old file's blocks may still be on their way back; a full disk waits for them once.
  WriteAll(file, bytes, [&] { return removal.Finish(); });
  file.Close();
}

// Opens a file to read it whole, under an exclusive lock so that a file another handle holds is
// refused rather than read half-written.
void OpenToRead(std::optional<OpenFile>& file, const fs::path& path) {
  file.emplace(path, O_RDWR | O_CLOEXEC);
  if (::flock(file->Fd(), LOCK_EX | LOCK_NB) != 0) {
    ThrowErrno("file is in use", path);
  }
}

// The whole file in one buffer (std::vector<uint8_t> or std::string).
template <class Buffer>
Buffer ReadFile(const fs::path& path) {
  std::optional<OpenFile> opened;
  OpenToRead(opened, path);
  OpenFile& file = *opened;
  auto buffer = MakeBuffer<Buffer>(ReadableSize(file));
  auto* bytes = reinterpret_cast<uint8_t*>(buffer.data());
  buffer.resize(ReadAll(file, {bytes, buffer.size()}));
  file.Close();
  return buffer;
}

// ---------------------------------------------------------------------------------------------
// Copying the end of a file

// Bytes asked of one copy_file_range call: large enough that the calls cost nothing beside the
// copying, small enough that each returns soon.
constexpr size_t kKernelCopyChunk = size_t{64} << 20;
// The one buffer (bytes) of a copy through this process.
constexpr size_t kCopyBuffer = size_t{8} << 20;
// Threads, the caller's included, that copy a large file, each its own slice. From 512 bytes
// into a 1 GiB file, one thread copied in 0.46-0.50 s here and two in 0.41-0.44 s (cp of the
// whole file: 0.38-0.42 s); three or four added nothing.
constexpr unsigned kCopyThreads = 2;

// pwrite(2) may take fewer bytes than offered; loops until all are written at `at`. When the disk
// or quota is full, waitForSpace() may free space (true) for one more try.
template <class WaitForSpace>
void WriteAllAt(const OpenFile& file, std::span<const uint8_t> bytes, size_t at, const WaitForSpace& waitForSpace) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(file.Fd(), bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR || ((errno == ENOSPC || errno == EDQUOT) && waitForSpace())) {
        continue;
      }
      ThrowErrno("cannot write file", file.Path());
    }
    bytes = bytes.subspan(static_cast<size_t>(n));
    at += static_cast<size_t>(n);
  }
}

// Reads and writes through one buffer, `length` bytes from `offset` in `from` to `at` in `to`:
// for files between which the kernel does not copy, and to tell a read failure from a write
// failure. Returns the bytes copied, fewer only where the source ended.
template <class WaitForSpace>
size_t CopyThroughBuffer(const OpenFile& from, size_t offset, size_t length, const OpenFile& to, size_t at,
                         const WaitForSpace& waitForSpace) {
  std::vector<uint8_t> buffer(std::min(length, kCopyBuffer));
  size_t copied = 0;
  while (copied < length) {
    size_t wanted = std::min(length - copied, buffer.size());
    size_t got = ReadAt(from, {buffer.data(), wanted}, offset + copied);
    WriteAllAt(to, {buffer.data(), got}, at + copied, waitForSpace);
    copied += got;
    if (got < wanted) {
      break;  // the source shrank meanwhile
    }
  }
  return copied;
}

// Copies `length` bytes from `offset` in `from` to `at` in `to`; returns the bytes copied, fewer
// only where the source ended. The kernel copies from page cache to page cache without a trip
// through this process; when it stops short (the source ended early, the kernel does not copy
// between these files, or a real failure) the buffered copy goes on from there and finds out
// which.
template <class WaitForSpace>
size_t CopyRange(const OpenFile& from, size_t offset, size_t length, const OpenFile& to, size_t at,
                 const WaitForSpace& waitForSpace) {
  auto in = static_cast<off_t>(offset);
  auto out = static_cast<off_t>(at);
  size_t copied = 0;
  while (copied < length) {
    ssize_t n = ::copy_file_range(from.Fd(), &in, to.Fd(), &out, std::min(length - copied, kKernelCopyChunk), 0);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    copied += static_cast<size_t>(n);
  }
  if (copied < length) {
    copied += CopyThroughBuffer(from, offset + copied, length - copied, to, at + copied, waitForSpace);
  }
  return copied;
}

// The bytes of the opened `from` after `offset` (up to `size`, its length) into a fresh file at
// `to`, made as WriteFile makes it; a large file in slices on a few threads (ForEachSlice).
void CopyInto(const OpenFile& from, uint64_t offset, uint64_t size, const fs::path& to) {
  PrepareFolder(to);
  OldFileRemoval removal(to);
  OpenFile file(to, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC);
  auto length = static_cast<size_t>(size - offset);
  if (length > 0) {
    ::fallocate(file.Fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length));  // a hint, as in WriteFile
  }
  std::mutex removalLock;  // the old file's release is waited for by whichever slice needs it
  std::array<size_t, kMaxSlices> ends{};  // bytes from the start up to a slice's last byte copied
  std::array<bool, kMaxSlices> complete{};
  complete.fill(true);
  ForEachSlice(length, kCopyThreads, [&](unsigned index, Slice slice) {
    bool retried = false;  // a full disk gets one more try per slice, once the old file is freed
    auto waitForSpace = [&] {
      if (std::exchange(retried, true)) {
        return false;
      }
      std::lock_guard guard(removalLock);
      removal.Finish();
      return true;
    };
    size_t wanted = slice.end - slice.begin;
    size_t copied = CopyRange(from, static_cast<size_t>(offset) + slice.begin, wanted, file, slice.begin, waitForSpace);
    ends[index] = slice.begin + copied;
    complete[index] = copied == wanted;
  });
  // A source that shrank meanwhile ends the copy where a sequential one would have stopped.
  auto shortSlice = std::find(complete.begin(), complete.end(), false);
  if (shortSlice != complete.end() &&
      ::ftruncate(file.Fd(), static_cast<off_t>(ends[static_cast<size_t>(shortSlice - complete.begin())])) != 0) {
    ThrowErrno("cannot write file", to);
  }
  file.Close();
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
    Guarded([&] { text = engine::Utf8::Sanitize(ReadFile<std::string>(filePath)); });
  }
  return text;
}

CopyOutcome FileUtil::CopyFrom(const std::string& fromPath, int64_t offset, const std::string& toPath) {
  if (!IsExistingFile(fromPath)) {
    return CopyOutcome::Missing;
  }
  std::optional<OpenFile> source;
  uint64_t size = 0;
  bool opened = Guarded([&] {
    if (offset < 0) {
      throw std::out_of_range("offset " + std::to_string(offset) + " is before the start of " + fromPath);
    }
    OpenToRead(source, fromPath);
    size = RegularFileSize(*source);
  });
  if (!opened) {
    return CopyOutcome::ReadFailed;
  }
  if (size < static_cast<uint64_t>(offset)) {
    return CopyOutcome::TooShort;
  }
  try {
    CopyInto(*source, static_cast<uint64_t>(offset), size, toPath);
    return CopyOutcome::Copied;
  } catch (const fs::filesystem_error& error) {
    // Every failure names the file it happened on: the source's are read failures.
    engine::Log::Exception(error);
    return error.path1() == fs::path(fromPath) ? CopyOutcome::ReadFailed : CopyOutcome::WriteFailed;
  } catch (...) {
    engine::Log::Exception(std::current_exception());
    return CopyOutcome::WriteFailed;
  }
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
    auto text = engine::Utf8::Sanitize(ReadFile<std::string>(filePath));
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
