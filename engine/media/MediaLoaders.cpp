#include "engine/media/MediaLoaders.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"
#include "engine/data/Resources.h"
#include "engine/media/VideoClip.h"

namespace engine {

namespace {

// What a file's clip was probed from: a file replaced on disk is probed again.
struct FileKey {
  std::filesystem::path path;
  uintmax_t size = 0;
  std::filesystem::file_time_type modified{};
  auto operator<=>(const FileKey&) const = default;
};

std::optional<FileKey> KeyOf(const std::filesystem::path& file) {
  std::error_code error;
  FileKey key{file.lexically_normal(), std::filesystem::file_size(file, error), {}};
  if (error) {
    return std::nullopt;
  }
  key.modified = std::filesystem::last_write_time(file, error);
  if (error) {
    return std::nullopt;
  }
  return key;
}

struct Probe {
  bool done = false;
  std::shared_ptr<VideoClip> clip;  // null when the probe failed
  std::string error;
};

struct ClipCache {
  std::mutex mutex;  // guards probes
  std::condition_variable probed;
  std::map<FileKey, std::shared_ptr<Probe>> probes;
};

ClipCache& Cache() {
  static ClipCache* cache = new ClipCache;  // left alive for pool tasks that finish during exit
  return *cache;
}

// A probe on the main thread waits this long for the same file's prefetch before probing too.
constexpr auto kPrefetchWaitLimit = std::chrono::seconds(3);

void RunProbe(Probe& probe, const std::filesystem::path& file, std::string_view resourcePath) {
  auto clip = VideoClip::Open(file, resourcePath);
  std::lock_guard lock(Cache().mutex);
  if (clip) {
    probe.clip = clip.value();
  } else {
    probe.error = clip.error();
  }
  probe.done = true;
  Cache().probed.notify_all();
}

std::shared_ptr<VideoClip> LoadClip(const std::filesystem::path& file, std::string_view resourcePath) {
  ClipCache& cache = Cache();
  std::optional<FileKey> key = KeyOf(file);
  std::shared_ptr<Probe> probe;
  bool mine = false;
  if (key) {
    std::unique_lock lock(cache.mutex);
    auto [it, added] = cache.probes.try_emplace(*key, std::make_shared<Probe>());
    probe = it->second;
    mine = added;
    if (!mine && !cache.probed.wait_for(lock, kPrefetchWaitLimit, [&] { return probe->done; })) {
      probe = std::make_shared<Probe>();  // the prefetch is stuck: probe here
      mine = true;
    }
  } else {
    probe = std::make_shared<Probe>();
    mine = true;
  }
  if (mine) {
    RunProbe(*probe, file, resourcePath);
  }
  std::lock_guard lock(cache.mutex);
  if (!probe->clip) {
    Log::Error("Resources.Load: " + std::string(resourcePath) + " is not a playable video: " + probe->error);
    if (key) {
      cache.probes.erase(*key);  // a failure is probed again next time
    }
    return nullptr;
  }
  if (probe->clip->resourcePath() == resourcePath) {
    return probe->clip;
  }
  // The same file under another resource path (a path with its extension): its own clip.
  auto clip = VideoClip::Open(file, resourcePath);
  return clip ? clip.value() : nullptr;
}

}  // namespace

void RegisterMediaLoaders() {
  Resources::RegisterLoader<VideoClip>(
      [](const std::filesystem::path& file, std::string_view resourcePath) { return LoadClip(file, resourcePath); });
}

// One task probes the clips one after the other, so that the memory of the probes is reused
// within one heap rather than left freed in the heaps of many pool threads.
void PrefetchVideoClips(const std::vector<std::string>& resourcePaths) {
  ClipCache& cache = Cache();
  struct Queued {
    std::shared_ptr<Probe> probe;
    std::filesystem::path file;
    std::string resourcePath;
  };
  std::vector<Queued> queued;
  for (const std::string& resourcePath : resourcePaths) {
    std::optional<std::filesystem::path> file = Resources::FindFile(resourcePath);
    std::optional<FileKey> key = file ? KeyOf(*file) : std::nullopt;
    if (!key) {
      continue;
    }
    auto probe = std::make_shared<Probe>();
    std::lock_guard lock(cache.mutex);
    if (cache.probes.try_emplace(*key, probe).second) {
      queued.push_back({probe, *file, resourcePath});
    }
  }
  if (queued.empty()) {
    return;
  }
  ThreadPool::Shared().Submit([queued = std::move(queued)] {
    for (const Queued& q : queued) {
      RunProbe(*q.probe, q.file, q.resourcePath);
    }
  });
}

}  // namespace engine
