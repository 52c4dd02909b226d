#pragma once
// Whole-file reads and writes, and writes that never leave a half-written or overwritten file
// behind. Any thread, as long as two threads do not work on the same file at once.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

// The whole content of `file`. On failure the message is the OS error and, when given,
// `osError` receives its errno value (ENOENT: the file does not exist).
Result<std::string> ReadWholeFile(const std::filesystem::path& file, int* osError = nullptr);

// Replaces `file` with `bytes` so that a reader (or a crash at any moment) sees either the old
// content or the new one: writes a temporary file in the same folder, flushes it to the disk,
// renames it over `file` and flushes the folder. Creates the folder when it is missing. On
// failure the old file is untouched, the temporary file is removed and the error names the
// step and the OS error.
Result<void> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Removes the temporary files that WriteFileAtomically leaves next to `file` when the process
// dies in the middle of a write ("<file>.tmp-XXXXXX"); without this every such crash would
// leave one behind for good. Only for a file that no other process writes at the same time (it
// would remove that writer's temporary file and fail its write). Gives how many it removed.
size_t RemoveUnfinishedWrites(const std::filesystem::path& file);

// Renames `from` to `to` unless something is at `to` (a file system without RENAME_NOREPLACE gets
// a hard link and an unlink); false with errno set (EEXIST: `to` is taken) when it fails.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `file` to "<file>.<tag>" without ever replacing an existing file: when that name is
// taken, "-2", "-3", ... is appended. Gives the new path.
Result<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string_view tag);

}  // namespace engine
