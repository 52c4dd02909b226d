#include "video/MpuExtraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/FileCopy.h"
#include "engine/data/FileIo.h"
#include "engine/platform/UserFolders.h"
#include "video/VideoPlayerManager.h"

namespace UXManager {

using engine::Log;
namespace fs = std::filesystem;

namespace {

constexpr double kDefaultMaxBytes = 8.0 * (uint64_t{1} << 30);  // 8 GiB
constexpr const char* kAppFolder = "tovikmoor";
constexpr std::string_view kPartSuffix = ".part";

std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A name for the cache that stays the same for one .mpu path from run to run (FNV-1a, 64 bits),
// so the next extraction of the same file finds what a killed one left.
std::string CacheName(const fs::path& mpuPath) {
  std::error_code ec;
  fs::path absolute = fs::absolute(mpuPath, ec);
  std::string key = (ec ? mpuPath : absolute).lexically_normal().string();
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : key) {
    hash = (hash ^ c) * 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return fs::path(MpuToMp4Path(mpuPath.filename().string())).stem().string() + "-" + hex +
         std::string(VideoPlayerManager::Mp4Extension);
}

// "<target name>.<digits>-<digits>.part": a .part of an extraction to `target`.
bool IsPartOf(const std::string& name, const std::string& targetName) {
  if (name.size() <= targetName.size() + 1 + kPartSuffix.size() || !name.starts_with(targetName + ".") ||
      !name.ends_with(kPartSuffix)) {
    return false;
  }
  std::string_view middle(name);
  middle = middle.substr(targetName.size() + 1, middle.size() - targetName.size() - 1 - kPartSuffix.size());
  return !middle.empty() && std::all_of(middle.begin(), middle.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-';
  });
}

fs::path PartPathFor(const fs::path& target) {
  static std::atomic<uint64_t> counter{0};
  return target.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) +
         std::string(kPartSuffix);
}

void RemoveAbandonedParts(const fs::path& target) {
  std::string targetName = target.filename().string();
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  for (const fs::path& removed :
       engine::RemoveAbandonedFiles(folder, [&](const std::string& name) { return IsPartOf(name, targetName); })) {
    Log::Info("removed an unfinished extraction: " + removed.string());
  }
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// What one attempt at one target came to.
enum class Attempt { Done, TryNext, Failed };

}  // namespace

void DefineVideoConfigKeys(engine::Config& config) {
  // At least a byte; at most 2^62 bytes (4 EiB), so the value converts to a byte count exactly.
  const engine::ConfigRange bytes{.min = 1, .max = 4611686018427387904.0, .unit = "bytes"};
  config.DefineNumber(std::string(config_keys::kMpuMaxBytes), kDefaultMaxBytes,
                      "Bytes the MP4 inside a .mpu file may have; a larger one is refused before anything is written",
                      bytes);
}

std::string MpuToMp4Path(std::string_view mpuPath) {
  std::string path(mpuPath);
  std::string lower = LowerAscii(path);
  std::string_view mpu = VideoPlayerManager::MpuExtension;
  std::string_view mp4 = VideoPlayerManager::Mp4Extension;
  for (size_t at = lower.find(mpu); at != std::string::npos; at = lower.find(mpu, at + mpu.size())) {
    path.replace(at, mpu.size(), mp4);  // same length, so `lower` keeps matching positions
  }
  return path;
}

fs::path MpuExtraction::CacheFolder() {
  engine::Result<fs::path> cache = engine::XdgHome("XDG_CACHE_HOME", ".cache");
  return cache ? cache.value() / kAppFolder : fs::path();
}

uint64_t MpuExtraction::MaxBytes() {
  engine::Config& config = engine::Config::Global();
  DefineVideoConfigKeys(config);
  double value = config.GetNumber(config_keys::kMpuMaxBytes);
  if (!std::isfinite(value) || value < 1) {
    Log::Warning(std::string(config_keys::kMpuMaxBytes) + " must be a positive number of bytes, not " +
                 std::to_string(value) + "; using " + std::to_string(static_cast<uint64_t>(kDefaultMaxBytes)));
    value = kDefaultMaxBytes;
  }
  // Checked before the conversion: a double past 2^64 has no uint64_t value.
  return value >= 18446744073709549568.0 ? UINT64_MAX : static_cast<uint64_t>(value);
}

namespace {

// One try at `target`: stale parts removed, the tail copied into a held .part, renamed into place.
Attempt ExtractTo(const fs::path& mpuPath, const fs::path& target, bool last, const std::function<bool()>& cancelled,
                  MpuExtraction::Result& result) {
  RemoveAbandonedParts(target);
  fs::path part = PartPathFor(target);
  engine::TailCopyOptions options{.maxBytes = MpuExtraction::MaxBytes(),
                                  .keepFree = MpuExtraction::kKeepFreeBytes,
                                  .cancelled = cancelled,
                                  .exclusive = true};
  engine::TailCopyResult copy =
      engine::CopyFileTail(mpuPath, static_cast<uint64_t>(VideoPlayerManager::SkipMpuHeader), part, options);
  switch (copy.status) {
    case engine::TailCopyStatus::Copied:
      break;
    case engine::TailCopyStatus::Missing:
    case engine::TailCopyStatus::TooShort:
    case engine::TailCopyStatus::ReadFailed:
      if (!copy.message.empty()) {
        Log::Error(copy.message);
      }
      result.outcome = MpuExtraction::Outcome::ReadFailed;
      return Attempt::Failed;
    case engine::TailCopyStatus::Cancelled:
      result.outcome = MpuExtraction::Outcome::Cancelled;
      return Attempt::Failed;
    case engine::TailCopyStatus::NoSpace:
    case engine::TailCopyStatus::CreateFailed:
      // The next place may have room or be writable; the last one's failure is the error.
      if (last) {
        Log::Error(copy.message);
      } else {
        Log::Warning(copy.message);
      }
      return last ? Attempt::Failed : Attempt::TryNext;
    case engine::TailCopyStatus::TooLarge:
      Log::Error("the MP4 inside " + mpuPath.string() + " has " + std::to_string(copy.bytes) +
                 " bytes: more than the limit of " + std::to_string(options.maxBytes) + " bytes (" +
                 std::string(config_keys::kMpuMaxBytes) + ")");
      return Attempt::Failed;
    case engine::TailCopyStatus::WriteFailed:
      Log::Error(copy.message);
      return Attempt::Failed;
  }
  if (!engine::RenameNoReplace(part, target)) {
    int error = errno;
    ::unlink(part.c_str());
    std::string message = "cannot rename " + part.string() + " to " + target.string() + ": " + std::strerror(error);
    if (error == EEXIST && !last) {
      Log::Warning(message);  // taken meanwhile: never replaced
      return Attempt::TryNext;
    }
    Log::Error(message);
    return Attempt::Failed;
  }
  if (cancelled && cancelled()) {
    ::unlink(target.c_str());
    result.outcome = MpuExtraction::Outcome::Cancelled;
    return Attempt::Failed;
  }
  result = {MpuExtraction::Outcome::Extracted, target};
  return Attempt::Done;
}

}  // namespace

MpuExtraction::Result MpuExtraction::Run(const fs::path& mpuPath, const std::function<bool()>& cancelled) {
  std::vector<fs::path> targets;
  fs::path beside = MpuToMp4Path(mpuPath.string());
  if (beside != mpuPath && !Exists(beside)) {
    targets.push_back(beside);
  } else {
    RemoveAbandonedParts(beside);  // what a killed run left there goes, whatever is at the name
  }
  fs::path cache = CacheFolder();
  if (!cache.empty()) {
    fs::path cached = cache / CacheName(mpuPath);
    if (engine::CreatePrivateFolders(cache)) {
      // The cache folder is this app's own: a finished file of this name is an earlier extraction
      // that never reached its player (a killed run), not somebody else's file.
      std::error_code ec;
      fs::remove(cached, ec);
      targets.push_back(cached);
    } else {
      Log::Warning("cannot make the cache folder " + cache.string() + ": " + std::strerror(errno));
    }
  }
  Result result{Outcome::SaveFailed, {}};
  for (size_t index = 0; index < targets.size(); ++index) {
    Attempt attempt = ExtractTo(mpuPath, targets[index], index + 1 == targets.size(), cancelled, result);
    if (attempt != Attempt::TryNext) {
      return result;
    }
  }
  if (targets.empty()) {
    Log::Error("no place to extract " + mpuPath.string() + " to: " + beside.string() +
               " is taken and no cache folder is known");
  }
  return result;
}

}  // namespace UXManager
