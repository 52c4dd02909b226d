#pragma once
// Bounded whole-file reads for the small files the app reads from places a user or another
// program controls: the configuration, CA bundles, preferences, automation scripts, desktop
// entries and system description files. Only a regular file is read: a FIFO, a device, a
// socket or a folder is refused by its kind (the file is opened non-blocking and checked with
// fstat before any read, so a FIFO without a writer never blocks). A file over its kind's cap
// is refused before anything is read (a sparse 8 GiB file costs nothing), and one that grows
// past the cap while it is read is refused too, so memory stays bounded by the cap.
// Any thread.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

// What is read, as the refusals name it, and the most bytes it may hold.
struct SmallFileKind {
  std::string_view name;  // "configuration file", ...
  uint64_t maxBytes;
};

inline constexpr uint64_t kMiB = 1024 * 1024;
inline constexpr SmallFileKind kConfigFile{"configuration file", 1 * kMiB};
inline constexpr SmallFileKind kScriptFile{"script", 1 * kMiB};
inline constexpr SmallFileKind kCaBundleFile{"CA bundle", 8 * kMiB};
inline constexpr SmallFileKind kPreferencesFile{"preference file", 4 * kMiB};
inline constexpr SmallFileKind kDesktopEntryFile{"desktop entry", 1 * kMiB};
// A PNG or JPEG picture: the largest of the app's own art is a 1920 x 1080 PNG of 0.3 MiB, and
// even an uncompressed 4K picture (33 MB of RGBA would not compress below ~25 MiB) fits.
inline constexpr SmallFileKind kImageFile{"picture", 32 * kMiB};
// Machine id, DMI names, kernel release: a line or two.
inline constexpr SmallFileKind kSystemInfoFile{"system file", 64 * 1024};

// Why a read failed.
enum class SmallFileError {
  None,
  Missing,     // no such file (ENOENT, or a path through something that is not a folder)
  Unreadable,  // the OS refused to open or read it (permissions, I/O error)
  NotRegular,  // a FIFO, device, socket or folder
  TooLarge,    // over the kind's cap
};

// The whole content of `file`. On failure the message says why without naming the file
// ("it is a FIFO, not a regular file", "it holds 8 GiB, more than the 1 MiB a
// configuration file may hold", or the OS error), and `why`, when given, tells which case.
Result<std::string> ReadSmallFile(const std::filesystem::path& file, const SmallFileKind& kind,
                                  SmallFileError* why = nullptr);

// "a FIFO", "a character device", "a block device", "a socket", "a folder", "a symbolic link",
// "a regular file" for a st_mode.
std::string_view FileKindName(mode_t mode);

// `bytes` for a person: in the largest binary unit that divides it ("64 KiB", "8 GiB"), else
// in bytes ("4194313 bytes").
std::string ByteCountText(uint64_t bytes);

}  // namespace engine
