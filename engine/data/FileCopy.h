#pragma once
// The file engine under foundation's FileUtil: whole-file reads into one array, saves, and copies
// of the end of one file into another, fast on large files (a few short-lived threads of their
// own, never the shared pool, all joined before a call returns) and bounded in memory.
//
//   1. Reads       ReadLockedFile: a regular file whole, under an exclusive flock.
//   2. Saves       ReplaceFile: the old file goes first, the new one is written under a temporary
//                  name and renamed into place, so a reader sees the old file, none, or all of
//                  the new one, never a part of it.
//   3. Tail copies CopyFileTail: bytes from an offset to the end into another file, bounded by a
//                  byte cap and the destination's free space, cancellable between chunks.
//   4. Clean-up    RemoveAbandonedFiles: files that a writer held under flock and left behind
//                  when it died.
//
// Errors: reads and saves throw std::filesystem::filesystem_error naming the file and the OS
// error (the caller logs and reports it); CopyFileTail and RemoveAbandonedFiles do not throw.
// Any thread.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// What a file of `mode` (st_mode) is, for messages: "a FIFO", "a character device", "a folder", ...
const char* FileKindText(mode_t mode);

// Something other than a folder exists at `path`; errors while looking count as missing.
bool IsExistingFile(const std::filesystem::path& path);
// Creates the parent folders of a file about to be written; throws on failure.
void PrepareFolderFor(const std::filesystem::path& filePath);

// ---- 1. reads ----

// The whole regular file at `path`, opened read-write under an exclusive non-blocking flock, so
// that a file another handle holds under flock is refused ("file is in use") rather than read
// half-written. A file larger than the machine's memory is refused before anything is
// allocated. A large file (64 MiB and more) is read in slices on up to 8 threads.
std::vector<uint8_t> ReadLockedFile(const std::filesystem::path& path);
std::string ReadLockedTextFile(const std::filesystem::path& path);

// ---- 2. saves ----

// Writes `bytes` as the file at `path` (through a symlink at `path` to its target): removes the
// old file (a large one is freed on a helper thread while the new one is written), writes a
// temporary file "<path>.tmp-XXXXXX" beside it and renames it to `path`. After a failure the
// temporary file is gone and no file is at `path`.
void ReplaceFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// ---- 3. tail copies ----

struct TailCopyOptions {
  uint64_t maxBytes = UINT64_MAX;  // a longer tail is refused before anything is written
  // Bytes that must stay free on the destination's file system after the copy; checked before
  // anything is written. 0: no check.
  uint64_t keepFree = 0;
  // Polled between chunks of at most 8 MiB (from each copying thread); true ends the copy. A
  // cancellable copy reserves no blocks ahead of what it has written, so ending it frees little.
  std::function<bool()> cancelled = {};
  // true: the destination is made fresh (never replacing a file), held under an exclusive flock
  // while it is written (RemoveAbandonedFiles leaves it alone), and removed after any failure.
  // false: an existing file is replaced, and after a failure part-way what was written stays.
  bool exclusive = false;
};

enum class TailCopyStatus {
  Copied,       // every byte from the offset on is in the destination, which is closed
  Missing,      // no file at the source path; nothing written
  TooShort,     // the source is shorter than the offset; nothing written
  TooLarge,     // the tail is longer than maxBytes; nothing written
  NoSpace,      // the destination's file system has not the tail and keepFree free; nothing written
  ReadFailed,   // the source could not be opened, locked or read
  CreateFailed, // the destination could not be made (a read-only folder, a name taken)
  WriteFailed,  // the destination could not be written or closed part-way
  Cancelled,    // `cancelled` said so
};

struct TailCopyResult {
  TailCopyStatus status = TailCopyStatus::Copied;
  std::string message;  // what failed, naming the file and the OS error; empty for Missing
  uint64_t bytes = 0;   // the tail's length (0 when the source could not be sized)
};

// Copies the bytes of `from` after `offset` into `to`, creating `to`'s folders. The source is
// opened read-only without blocking (a FIFO or a device is refused with its kind, never waited
// on) and held under an exclusive flock only when this process may write it, so a read-only or
// packaged file copies too. The kernel copies between the files (copy_file_range) where it can,
// else one 8 MiB buffer carries the bytes; a large tail is copied in two slices at once. A
// source that shrinks meanwhile is copied up to its new end; one that grows, up to its length at
// opening.
TailCopyResult CopyFileTail(const std::filesystem::path& from, uint64_t offset, const std::filesystem::path& to,
                            const TailCopyOptions& options);

// ---- 4. clean-up ----

// Removes the regular files directly in `folder` whose name `matches` and that no live process
// holds under flock (a copy with `exclusive` holds its destination so): what a killed writer
// left. Gives the paths removed.
std::vector<std::filesystem::path> RemoveAbandonedFiles(const std::filesystem::path& folder,
                                                        const std::function<bool(const std::string& name)>& matches);

}  // namespace engine
