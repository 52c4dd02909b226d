/*
 * Saves, reads, copies and moves local files. The background functions only queue the callback
 * ones on the shared thread pool, and those do the same engine calls as the immediate ones. Saves
 * and reads pass through Guarded, which turns an exception into a logged false, while folder, copy
 * and move functions let filesystem errors reach the caller. No state is kept between calls, so
 * two queued tasks on the same path have no order unless the caller starts the second from the
 * first one's callback.
 */
#include "foundation/FileUtil.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Utf8.h"
#include "engine/data/FileCopy.h"

namespace UXUtil {

namespace fs = std::filesystem;
using engine::IsExistingFile;
using engine::PrepareFolderFor;

namespace {

// ---------------------------------------------------------------------------------------------
// Guards and callbacks

// Runs `work`; any exception is logged and turns into false.
template <class Work>
bool Guarded(Work&& work) {
  // Objects not derived from std::exception are caught as well, and current_exception hands them
  // to the log with their type kept.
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
  // Calling an empty std::function throws bad_function_call, which Guarded would log as a failure,
  // so a caller without a callback is passed over here.
  if (callback) {
    Guarded([&] { callback(std::forward<Args>(args)...); });
  }
}

// A view without a copy: the text must outlive the returned span.
std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The bytes a save writes; a bad offset throws before the file is touched.
std::span<const uint8_t> AfterOffset(std::span<const uint8_t> data, int32_t offset) {
  // An offset equal to the size is accepted: 10 bytes with offset 10 leave an empty span to write,
  // while 11 or -1 throws.
  if (offset < 0 || static_cast<size_t>(offset) > data.size()) {
    throw std::out_of_range("offset " + std::to_string(offset) + " is outside the data's " +
                            std::to_string(data.size()) + " bytes");
  }
  return data.subspan(static_cast<size_t>(offset));
}

// ---------------------------------------------------------------------------------------------
// Copies and moves

// Only the parent is made here; a folder copy creates `to` itself.
void EnsureParentOf(const fs::path& to) {
  if (fs::is_directory(to)) {
    return;
  }
  fs::path parent = to.parent_path();
  // A bare file name such as "a.txt" has an empty parent path, so there is no folder to make.
  if (!parent.empty()) {
    fs::create_directories(parent);
  }
}

// Listed before any file is moved, so moving cannot disturb the listing.
std::vector<fs::path> FilesDirectlyIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // The extension starts at the last dot, so "a.png.meta" is left out, while a file named just
    // ".meta" counts as having no extension and is listed.
    if (entry.is_regular_file() && entry.path().extension() != ".meta") {
      files.push_back(entry.path());
    }
  }
  return files;
}

// The stem drops the last extension only: "a.tar.gz" is matched by the entry "a.tar", not by "a".
bool IsExcepted(const fs::path& file, const std::vector<std::string>& exceptList) {
  return std::find(exceptList.begin(), exceptList.end(), file.stem().string()) != exceptList.end();
}

void CopyReplacing(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// rename(2) replaces an existing file at `to`; across file systems it becomes copy and delete.
void MoveReplacing(const fs::path& from, const fs::path& to) {
  // The error_code form does not throw, which lets the cross-device case be told apart from real
  // failures.
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec == std::errc::cross_device_link) {
    CopyReplacing(from, to);
    // Reached only when the copy returned normally; if it throws, the source is still in place.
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
  // The offset has its own guarded step because the folder step after it is unguarded. A bad
  // offset thus gives false with no folder made, while a folder failure goes to the caller as an
  // exception.
  if (!Guarded([&] { bytes = AfterOffset(data, offset); })) {
    return false;
  }
  PrepareFolderFor(filePath);
  return Guarded([&] { engine::ReplaceFile(filePath, bytes); });
}

bool FileUtil::Save(const std::string& filePath, std::string_view text, int32_t offset) {
  return Save(filePath, AsBytes(text), offset);
}

std::optional<std::vector<uint8_t>> FileUtil::ReadBytes(const std::string& filePath) {
  std::optional<std::vector<uint8_t>> bytes;
  if (IsExistingFile(filePath)) {
    // The optional is assigned only after the read returns, so a throw leaves it empty.
    Guarded([&] { bytes = engine::ReadLockedFile(filePath); });
  }
  return bytes;
}

std::optional<std::string> FileUtil::ReadString(const std::string& filePath) {
  std::optional<std::string> text;
  if (IsExistingFile(filePath)) {
    Guarded([&] { text = engine::Utf8::Sanitize(engine::ReadLockedTextFile(filePath)); });
  }
  return text;
}

CopyOutcome FileUtil::CopyFrom(const std::string& fromPath, int64_t offset, const std::string& toPath) {
  if (!IsExistingFile(fromPath)) {
    return CopyOutcome::Missing;
  }
  // Must come before the cast below, which would turn -1 into 18446744073709551615. A missing
  // source is reported as Missing even when the offset is negative.
  if (offset < 0) {
    engine::Log::Error("offset " + std::to_string(offset) + " is before the start of " + fromPath);
    return CopyOutcome::ReadFailed;
  }
  engine::TailCopyResult copy = engine::CopyFileTail(fromPath, static_cast<uint64_t>(offset), toPath, {});
  switch (copy.status) {
    case engine::TailCopyStatus::Copied:
      return CopyOutcome::Copied;
    // Still possible after the check at the top, as the file can vanish in between.
    case engine::TailCopyStatus::Missing:
      return CopyOutcome::Missing;
    case engine::TailCopyStatus::TooShort:
      return CopyOutcome::TooShort;
    case engine::TailCopyStatus::ReadFailed:
      engine::Log::Error(copy.message);
      return CopyOutcome::ReadFailed;
    // Takes the write failure and any status not named above, so a status added to the enum is
    // reported as WriteFailed until it gets its own case.
    default:
      engine::Log::Error(copy.message);
      return CopyOutcome::WriteFailed;
  }
}

// ---------------------------------------------------------------------------------------------
// Callback forms

void FileUtil::SaveWithCallback(const std::string& filePath, std::span<const uint8_t> data,
                                const SaveCallback& callback, int32_t offset) {
  // The success call sits inside the guard, so a callback that throws on true is called again with
  // false, although the file has already been replaced by then.
  bool reported = Guarded([&] {
    std::span<const uint8_t> bytes = AfterOffset(data, offset);
    PrepareFolderFor(filePath);
    engine::ReplaceFile(filePath, bytes);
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
  // For a missing file the && skips Guarded, so nothing is logged, and the failure report below
  // still runs.
  bool reported = IsExistingFile(filePath) && Guarded([&] {
    auto bytes = engine::ReadLockedFile(filePath);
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
    auto text = engine::Utf8::Sanitize(engine::ReadLockedTextFile(filePath));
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
  // The task owns the path, data and callback, so the span made inside it stays valid until the
  // save ends, whatever the caller does meanwhile.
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
  // The file is looked for when the task runs, not when it is queued.
  engine::ThreadPool::Shared().Submit(
      [filePath = std::move(filePath), callback = std::move(callback)] {
        ReadBytesWithCallback(filePath, callback);
      });
}

void FileUtil::ReadStringAsync(std::string filePath, TextCallback callback) {
  // The callback stays on the worker; work meant for the main thread can be passed on with
  // MainThreadInvoke::Add.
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
  // A missing source is no directory either, so it takes this branch and copy_file throws. Here
  // `to` is the target's full name: a file is not placed inside an existing folder.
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
  // The first failure ends the loop with the earlier files already moved. The source folder itself
  // is kept, even when this empties it.
  for (const fs::path& file : FilesDirectlyIn(from)) {
    MoveOrCopy(file, fs::path(to) / file.filename(), exceptList);
  }
}

}  // namespace UXUtil
