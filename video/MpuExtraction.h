#pragma once
// MpuExtraction: the MP4 inside a .mpu file (everything after its 512-byte header) written out as
// a file of its own that the video manager can play, and that nobody else's file is mistaken for.
//
// Where it goes: the .mpu path with every ".mpu" replaced by ".mp4" (MpuToMp4Path) when nothing
// is there yet; else, or when that folder cannot take it, a file named after the .mpu's path in
// the cache folder ($XDG_CACHE_HOME/tovikmoor, else ~/.cache/tovikmoor). A file found at the MP4
// path is never read, replaced or removed: it may be the user's.
//
// How: the bytes are copied from file to file (engine::CopyFileTail) into "<target>.<pid>-<n>.part",
// held under flock while written and renamed to the target without replacing anything once
// complete. The copy is refused before anything is written when the MP4 is larger than
// mpu_max_bytes or the target's file system would keep less than kKeepFreeBytes free; it ends
// within one 8 MiB chunk when `cancelled` says so, and removes its .part. A .part that no live
// writer holds (a killed run's) is removed at the next extraction of the same .mpu.
//
// The .mpu is read read-only (a packaged or read-only file plays) and locked only where this
// process may write it. Any thread (a worker runs it); each error line names what failed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/data/Config.h"

namespace UXManager {

namespace config_keys {
// Bytes the MP4 inside a .mpu may have; a larger one is refused before anything is written.
inline constexpr std::string_view kMpuMaxBytes = "mpu_max_bytes";
}  // namespace config_keys

// Defines mpu_max_bytes (8 GiB) in `config`; defining it again does nothing. Any thread.
void DefineVideoConfigKeys(engine::Config& config);

// The .mpu extraction path of `mpuPath`: every ".mpu", in any letter case, replaced by ".mp4".
// Any thread.
std::string MpuToMp4Path(std::string_view mpuPath);

class MpuExtraction {
 public:
  enum class Outcome {
    Extracted,   // the MP4 is complete at `path`, a file this extraction made
    ReadFailed,  // the .mpu is missing, shorter than its header, or cannot be read
    SaveFailed,  // the MP4 could not be written anywhere (too large, no space, read-only, ...)
    Cancelled,   // `cancelled` said so; nothing is left behind
  };
  struct Result {
    Outcome outcome;
    std::filesystem::path path;  // Extracted: where the MP4 is
  };

  // Bytes that must stay free on the target's file system after an extraction (512 MiB), so a
  // large extraction cannot fill the disk the rest of the system needs.
  static constexpr uint64_t kKeepFreeBytes = uint64_t{512} << 20;

  // Extracts `mpuPath`; `cancelled` (polled from the copying threads) may be empty.
  static Result Run(const std::filesystem::path& mpuPath, const std::function<bool()>& cancelled);

  // The folder of extractions that cannot go beside their .mpu; empty when neither
  // XDG_CACHE_HOME (absolute) nor a home folder is known.
  static std::filesystem::path CacheFolder();
  // The value of mpu_max_bytes in Config::Global(): a value that is not a positive number of
  // bytes gives the default.
  static uint64_t MaxBytes();
};

}  // namespace UXManager
