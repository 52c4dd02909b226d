#pragma once
// File operations on the local file system: save bytes or text (dropping leading bytes), read a
// whole file as bytes or text, do either on a thread-pool worker with a callback, copy a file
// from a given byte on into another, make folders, copy or move a file or the files of a
// folder. Stateless; every function here may be called from any thread.
//
// Saves, reads and CopyFrom do not throw (the folder step of the immediate Save aside): a
// failure is logged with engine::Log::Exception and reported as false, none or a CopyOutcome. A
// missing file is not a failure of a read and logs nothing. Making folders, copying and moving
// throw std::filesystem::filesystem_error, as does that folder step.
//
// A save removes the old file, writes the new one under a temporary name beside it and renames it
// into place, so a read (or a crash) at any moment sees the old file, no file, or the whole new
// one, never a part. A read opens read-write and holds an exclusive, non-blocking flock for its
// duration, so a file that the process may not write, or that another open handle holds under
// flock, fails to read. The work itself is engine/data/FileCopy's: large files use a few
// short-lived threads of their own, never the shared pool, all joined before the call returns.
//
// CopyFrom copies the end of a file into another without holding it in memory (the kernel copies
// between the two files, else one 8 MiB buffer carries the bytes): its memory does not grow with
// the file.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace UXUtil {

// What CopyFrom did.
enum class CopyOutcome {
  Copied,       // every byte from the offset on is in the destination, which is closed
  Missing,      // no file at the source path (not logged); nothing written
  TooShort,     // the source is shorter than the offset (not logged); nothing written
  ReadFailed,   // the source could not be opened, locked or read (logged)
  WriteFailed,  // the destination could not be made, written or closed (logged)
};

class FileUtil {
 public:
  using SaveCallback = std::function<void(bool written)>;
  using BytesCallback = std::function<void(bool read, std::optional<std::vector<uint8_t>> bytes)>;
  using TextCallback = std::function<void(bool read, std::optional<std::string> text)>;

  FileUtil() = delete;

  // --- Immediate forms: run on the caller's thread and block until the file is closed. ---

  // Writes data[offset..] to filePath, replacing an existing file and creating
  // missing folders. `offset` is a count of leading bytes not written; outside 0..data.size()
  // the save fails before anything on disk is touched. Throws only from the folder step.
  static bool Save(const std::string& filePath, std::span<const uint8_t> data, int32_t offset = 0);
  // As above for the text's UTF-8 bytes; `offset` counts bytes, not characters.
  static bool Save(const std::string& filePath, std::string_view text, int32_t offset = 0);
  // The whole file, or none when it is missing (not logged) or cannot be read (logged).
  static std::optional<std::vector<uint8_t>> ReadBytes(const std::string& filePath);
  // The file decoded as UTF-8: a leading byte-order mark stays as U+FEFF and each
  // invalid sequence becomes U+FFFD. None as for ReadBytes.
  static std::optional<std::string> ReadString(const std::string& filePath);
  // Writes the bytes of `fromPath` from byte `offset` to its end into `toPath`, as a Save of
  // the whole file read by ReadBytes would, without the array: the source is opened read-only
  // (a FIFO or device is refused, never waited on) and locked where this process may write it,
  // the destination replaced in place, its folders made. A source that
  // shrinks meanwhile is copied up to its new end; one that grows, up to its length at opening.
  // After a failure part-way, what was written stays at `toPath`, as after a failed Save. Does
  // not throw; a negative offset fails as a read.
  static CopyOutcome CopyFrom(const std::string& fromPath, int64_t offset, const std::string& toPath);

  // --- Background forms: return at once; the work and the callback run on a worker of
  // engine::ThreadPool::Shared(), never on the calling thread. The data is taken by value so that
  // a caller can move a large buffer in. An empty callback means nothing is reported. ---

  // SaveWithCallback on a worker.
  static void SaveAsync(std::string filePath, std::vector<uint8_t> data, SaveCallback callback,
                        int32_t offset = 0);
  // SaveWithCallback of the text on a worker.
  static void SaveAsync(std::string filePath, std::string text, SaveCallback callback,
                        int32_t offset = 0);
  // ReadBytesWithCallback on a worker; a missing file calls back there too.
  static void ReadBytesAsync(std::string filePath, BytesCallback callback);
  // ReadStringWithCallback on a worker.
  static void ReadStringAsync(std::string filePath, TextCallback callback);

  // --- Callback forms: the work of the background forms, run on the caller's thread. Every
  // failure, the folder step and an exception thrown by the callback's success call included, is
  // logged and followed by one call with false (and none). A callback call that returns normally
  // is the last one. An exception from the failure call itself is logged and swallowed. ---

  // Save, reporting true after the file is written and closed.
  static void SaveWithCallback(const std::string& filePath, std::span<const uint8_t> data,
                               const SaveCallback& callback, int32_t offset = 0);
  // As above for the text's UTF-8 bytes.
  static void SaveWithCallback(const std::string& filePath, std::string_view text,
                               const SaveCallback& callback, int32_t offset = 0);
  // A missing file calls back with false and none, without a log line.
  static void ReadBytesWithCallback(const std::string& filePath, const BytesCallback& callback);
  // As ReadBytesWithCallback, with the bytes decoded as ReadString does.
  static void ReadStringWithCallback(const std::string& filePath, const TextCallback& callback);

  // --- Folders, copies and moves: run on the caller's thread and throw
  // std::filesystem::filesystem_error; whatever was done before a failure stays done. ---

  // Creates `path` and any missing folders above it; nothing when it exists.
  static void CreateDirectory(const std::string& path);
  // A file is copied to `to`, replacing an existing file. A folder's files (directly
  // inside it, not in subfolders, and not those with the extension ".meta", case-sensitive) are
  // copied into the folder `to`, which is created when missing.
  static void CopyFileOrDirectory(const std::string& from, const std::string& to);
  // As CopyFileOrDirectory, but files are moved, replacing existing files, except
  // those whose name without extension is in `exceptList` (exact, case-sensitive): they are
  // copied and stay. ".meta" files of a folder stay where they are. Empty `exceptList`: none.
  static void MoveFileOrDirectory(const std::string& from, const std::string& to,
                                  const std::vector<std::string>& exceptList = {});
};

}  // namespace UXUtil
