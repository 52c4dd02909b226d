#include "engine/data/FileCopy.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace engine {

namespace fs = std::filesystem;

namespace {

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
  // Takes over `fd`, already open on `path`.
  struct Adopt {};
  OpenFile(const fs::path& path, Adopt, int fd) : _path(path), _fd(fd) {}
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
// A save writes "<file>" + kTemporarySuffix + six characters of mkostemp's alphabet, then renames.
constexpr std::string_view kTemporarySuffix = ".tmp-";

// Where a save really writes: the target of a symlink at `path` (so the link stays a link and the
// rename lands beside the file it names), else `path`.
fs::path SaveTarget(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) {
    return path;
  }
  fs::path target = fs::weakly_canonical(path, ec);
  return ec ? path : target;
}

// The process's file-creation mask, read without changing it (umask(2) can only set it, and
// setting it races with other threads' creates).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) {
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
  }
  return 022;
}

// A fresh temporary file beside `path`, opened read-write; its name is written to `name`.
int MakeTemporaryBeside(const fs::path& path, std::string& name) {
  name = path.string() + std::string(kTemporarySuffix) + "XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    ThrowErrno("cannot open file", path);
  }
  ::fchmod(fd, 0666 & ~CurrentUmask());  // as a plain create would make it, not mkostemp's 0600
  return fd;
}

// Removes the temporary file of a save that failed, whatever the failure was.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : _path(std::move(path)) {}
  ~TemporaryFile() {
    if (!_path.empty()) {
      ::unlink(_path.c_str());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void Kept() { _path.clear(); }

 private:
  std::string _path;
};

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

// Bytes asked of one copy_file_range call, and of one buffered read: large enough that the calls
// cost nothing beside the copying, small enough that a cancel is seen within a few milliseconds
// (8 MiB take 3-5 ms from the page cache here, some 40 ms to a slow disk).
constexpr size_t kCopyChunk = size_t{8} << 20;
// Threads, the caller's included, that copy a large file, each its own slice. From 512 bytes
// into a 1 GiB file, one thread copied in 0.46-0.50 s here and two in 0.41-0.44 s (cp of the
// whole file: 0.38-0.42 s); three or four added nothing.
constexpr unsigned kCopyThreads = 2;

// Thrown between chunks when the copy's cancel predicate says so.
struct CopyCancelled {};

// What every chunk of one copy consults.
struct CopyControl {
  const std::function<bool()>* cancelled = nullptr;
  void Check() const {
    if (cancelled && *cancelled && (*cancelled)()) {
      throw CopyCancelled{};
    }
  }
};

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
                         const WaitForSpace& waitForSpace, const CopyControl& control) {
  std::vector<uint8_t> buffer(std::min(length, kCopyChunk));
  size_t copied = 0;
  while (copied < length) {
    control.Check();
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
                 const WaitForSpace& waitForSpace, const CopyControl& control) {
  auto in = static_cast<off_t>(offset);
  auto out = static_cast<off_t>(at);
  size_t copied = 0;
  while (copied < length) {
    control.Check();
    ssize_t n = ::copy_file_range(from.Fd(), &in, to.Fd(), &out, std::min(length - copied, kCopyChunk), 0);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    copied += static_cast<size_t>(n);
  }
  if (copied < length) {
    copied += CopyThroughBuffer(from, offset + copied, length - copied, to, at + copied, waitForSpace, control);
  }
  return copied;
}

// The bytes of the opened `from` after `offset` (up to `size`, its length) into the opened `file`;
// a large tail in slices on a few threads (ForEachSlice). `removal` frees an old file at its path.
void CopyInto(const OpenFile& from, uint64_t offset, uint64_t size, OpenFile& file, OldFileRemoval* removal,
              const CopyControl& control, bool reserve) {
  auto length = static_cast<size_t>(size - offset);
  if (reserve && length > 0) {
    // Reserving the blocks up front makes a large write cheaper for the file system. Only a hint:
    // KEEP_SIZE leaves the length to the writes, so a failed copy still shows what was written.
    ::fallocate(file.Fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length));
  }
  std::mutex removalLock;  // the old file's release is waited for by whichever slice needs it
  std::array<size_t, kMaxSlices> ends{};  // bytes from the start up to a slice's last byte copied
  std::array<bool, kMaxSlices> complete{};
  complete.fill(true);
  ForEachSlice(length, kCopyThreads, [&](unsigned index, Slice slice) {
    bool retried = false;  // a full disk gets one more try per slice, once the old file is freed
    auto waitForSpace = [&] {
      if (!removal || std::exchange(retried, true)) {
        return false;
      }
      std::lock_guard guard(removalLock);
      removal->Finish();
      return true;
    };
    size_t wanted = slice.end - slice.begin;
    size_t copied =
        CopyRange(from, static_cast<size_t>(offset) + slice.begin, wanted, file, slice.begin, waitForSpace, control);
    ends[index] = slice.begin + copied;
    complete[index] = copied == wanted;
  });
  // A source that shrank meanwhile ends the copy where a sequential one would have stopped.
  auto shortSlice = std::find(complete.begin(), complete.end(), false);
  if (shortSlice != complete.end() &&
      ::ftruncate(file.Fd(), static_cast<off_t>(ends[static_cast<size_t>(shortSlice - complete.begin())])) != 0) {
    ThrowErrno("cannot write file", file.Path());
  }
  file.Close();
}

// The source of a tail copy: opened read-only and without blocking (a FIFO's open would wait for
// a writer), refused unless it is a regular file, and locked only where this process may write
// it (a read-only or packaged file is nobody's to lock). Gives its size.
uint64_t OpenCopySource(std::optional<OpenFile>& file, const fs::path& path) {
  file.emplace(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (::fstat(file->Fd(), &info) != 0) {
    ThrowErrno("cannot stat file", path);
  }
  if (!S_ISREG(info.st_mode)) {
    throw fs::filesystem_error(std::string("not a regular file but ") + FileKindText(info.st_mode), path,
                               std::make_error_code(std::errc::invalid_argument));
  }
  if (::access(path.c_str(), W_OK) == 0 && ::flock(file->Fd(), LOCK_EX | LOCK_NB) != 0) {
    ThrowErrno("file is in use", path);
  }
  return static_cast<uint64_t>(info.st_size);
}

// Bytes free to this process on the file system that holds `folder`.
std::optional<uint64_t> FreeBytes(const fs::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Makes `path` fresh and holds it under an exclusive flock. A clean-up of abandoned files may
// catch it between the create and the lock; then the name no longer names this file and it is
// made again.
void CreateHeld(std::optional<OpenFile>& file, const fs::path& path) {
  for (int attempt = 0;; ++attempt) {
    file.emplace(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC);
    struct stat opened {}, named {};
    if (::flock(file->Fd(), LOCK_EX | LOCK_NB) != 0) {
      ThrowErrno("cannot lock file", path);
    }
    if (::fstat(file->Fd(), &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev) {
      return;
    }
    if (attempt == 3) {
      throw fs::filesystem_error("file keeps disappearing", path, std::make_error_code(std::errc::no_such_file_or_directory));
    }
  }
}

std::string MessageOf(const std::exception& error) { return error.what(); }

TailCopyResult Failed(TailCopyStatus status, std::string message, uint64_t bytes = 0) {
  return {status, std::move(message), bytes};
}

}  // namespace

const char* FileKindText(mode_t mode) {
  if (S_ISFIFO(mode)) {
    return "a FIFO";
  }
  if (S_ISCHR(mode)) {
    return "a character device";
  }
  if (S_ISBLK(mode)) {
    return "a block device";
  }
  if (S_ISDIR(mode)) {
    return "a folder";
  }
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  return "an unknown kind of file";
}

bool IsExistingFile(const fs::path& path) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  return !ec && fs::exists(status) && !fs::is_directory(status);
}

void PrepareFolderFor(const fs::path& filePath) {
  if (fs::is_directory(filePath)) {
    return;  // the open fails later
  }
  fs::path parent = filePath.parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent);
  }
}

std::vector<uint8_t> ReadLockedFile(const fs::path& path) { return ReadFile<std::vector<uint8_t>>(path); }

std::string ReadLockedTextFile(const fs::path& path) { return ReadFile<std::string>(path); }

void ReplaceFile(const fs::path& path, std::span<const uint8_t> bytes) {
  fs::path target = SaveTarget(path);
  if (fs::is_directory(target)) {
    errno = EISDIR;
    ThrowErrno("cannot open file", target);
  }
  OldFileRemoval removal(target);
  std::string temporaryName;
  OpenFile file(target, OpenFile::Adopt{}, MakeTemporaryBeside(target, temporaryName));
  TemporaryFile temporary(temporaryName);
  if (!bytes.empty()) {
    ::fallocate(file.Fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size()));  // a hint, as in CopyInto
  }
  // The old file's blocks may still be on their way back; a full disk waits for them once.
  WriteAll(file, bytes, [&] { return removal.Finish(); });
  file.Close();
  if (::rename(temporaryName.c_str(), target.c_str()) != 0) {
    ThrowErrno("cannot rename the written file into place", target);
  }
  temporary.Kept();
}

TailCopyResult CopyFileTail(const fs::path& from, uint64_t offset, const fs::path& to,
                            const TailCopyOptions& options) {
  if (!IsExistingFile(from)) {
    return Failed(TailCopyStatus::Missing, "");
  }
  std::optional<OpenFile> source;
  uint64_t size = 0;
  try {
    size = OpenCopySource(source, from);
  } catch (const std::exception& error) {
    return Failed(TailCopyStatus::ReadFailed, MessageOf(error));
  }
  if (size < offset) {
    return Failed(TailCopyStatus::TooShort, "", 0);
  }
  uint64_t length = size - offset;
  if (length > options.maxBytes) {
    return Failed(TailCopyStatus::TooLarge,
                  "cannot copy " + std::to_string(length) + " bytes from " + from.string() + " to " + to.string() +
                      ": more than the limit of " + std::to_string(options.maxBytes) + " bytes",
                  length);
  }
  try {
    PrepareFolderFor(to);
  } catch (const std::exception& error) {
    return Failed(TailCopyStatus::CreateFailed, MessageOf(error), length);
  }
  if (options.keepFree > 0) {
    std::optional<uint64_t> free = FreeBytes(FolderOf(to));
    uint64_t needed = length > UINT64_MAX - options.keepFree ? UINT64_MAX : length + options.keepFree;
    if (free && *free < needed) {
      return Failed(TailCopyStatus::NoSpace,
                    "cannot copy " + std::to_string(length) + " bytes to " + to.string() + ": " +
                        std::to_string(*free) + " bytes are free there and " + std::to_string(options.keepFree) +
                        " must stay free",
                    length);
    }
  }
  std::optional<OldFileRemoval> removal;
  std::optional<OpenFile> destination;
  try {
    if (options.exclusive) {
      CreateHeld(destination, to);
    } else {
      removal.emplace(to);
      destination.emplace(to, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC);
    }
  } catch (const std::exception& error) {
    return Failed(TailCopyStatus::CreateFailed, MessageOf(error), length);
  }
  CopyControl control{&options.cancelled};
  TailCopyResult result{TailCopyStatus::Copied, "", length};
  try {
    // A cancellable copy reserves nothing ahead: freeing blocks reserved for gigabytes not yet
    // written took 0.3 s and more here (online discard), and a cancel must not wait for that.
    CopyInto(*source, offset, size, *destination, removal ? &*removal : nullptr, control, !options.cancelled);
    return result;
  } catch (const CopyCancelled&) {
    result = Failed(TailCopyStatus::Cancelled, "copy to " + to.string() + " cancelled", length);
  } catch (const fs::filesystem_error& error) {
    // Every failure names the file it happened on: the source's are read failures.
    result = Failed(error.path1() == from ? TailCopyStatus::ReadFailed : TailCopyStatus::WriteFailed,
                    MessageOf(error), length);
  } catch (const std::exception& error) {
    result = Failed(TailCopyStatus::WriteFailed, MessageOf(error), length);
  }
  if (options.exclusive) {
    ::unlink(to.c_str());  // still held: nobody else can have taken the name meanwhile
  }
  return result;
}

std::vector<fs::path> RemoveAbandonedFiles(const fs::path& folder,
                                           const std::function<bool(const std::string& name)>& matches) {
  std::vector<fs::path> removed;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!matches(entry.path().filename().string()) || !entry.is_regular_file(ec)) {
      continue;
    }
    int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    struct stat held {}, named {};
    // A live writer holds its file; one that died let go of it. The name is checked again under
    // the lock, so a file made afresh under the same name is left alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(entry.path().c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev && ::unlink(entry.path().c_str()) == 0) {
      removed.push_back(entry.path());
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace engine
