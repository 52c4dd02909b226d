#pragma once
// Writing a screenshot so that its file is either what it was before or a whole new PNG: the
// picture goes to a temporary file beside it, which is then checked (a PNG whose chunks run
// from the signature to IEND, ending exactly at the end of the file), flushed to the disk,
// closed and renamed over the file. A full disk, a file-size limit or an I/O error therefore
// fails the screenshot instead of leaving a truncated picture. A path that names something
// other than a regular file (/dev/full, a FIFO, a folder) is refused before anything is
// written: renaming over it would replace a device or a folder. Main thread (any thread, as long
// as the writer may run there).

#include <cstdint>
#include <filesystem>
#include <functional>

#include "engine/core/Result.h"

namespace app {

// Writes the PNG to the path it is given; false when it failed.
using PngWriter = std::function<bool(const std::filesystem::path& file)>;

// Fails with the reason (without the file's name) when the screenshot could not be written
// whole; `file` is then untouched and no temporary file is left.
engine::Result<void> SaveScreenshotFile(const std::filesystem::path& file, const PngWriter& write);

// Checks that the open file `fd` of `size` bytes is a PNG whose chunks end with IEND exactly at
// its end; the reason when it is not.
engine::Result<void> CheckPngStructure(int fd, uint64_t size);

}  // namespace app
