#include "engine/render/ImagePrefetch.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/ThreadPool.h"

namespace engine {

namespace {

struct Entry {
  bool done = false;
  std::optional<DecodedImage> image;  // empty when the file could not be read or decoded
};

struct State {
  std::mutex mutex;  // guards entries
  std::condition_variable decoded;
  std::map<std::filesystem::path, std::shared_ptr<Entry>> entries;
};

State& Shared() {
  static State* state = new State;  // left alive for pool tasks that finish during exit
  return *state;
}

std::optional<DecodedImage> ReadAndDecode(const std::filesystem::path& file, const ImagePrefetch::Reader& read,
                                          ImagePrefetch::Mode mode) {
  Result<std::string> data = read(file);
  if (!data) {
    return std::nullopt;
  }
  // Kept with the picture.
  std::vector<uint8_t> bytes(data.value().begin(), data.value().end());
  DecodedImage image;
  if (mode == ImagePrefetch::Mode::Read) {
    auto size = ImageDecoder::ReadSize(bytes);
    if (!size) {
      return std::nullopt;
    }
    image.width = size.value().width;
    image.height = size.value().height;
  } else {
    auto decoded = ImageDecoder::Decode(bytes);
    if (!decoded) {
      return std::nullopt;
    }
    image = std::move(decoded.value());
  }
  image.encoded = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  return image;
}

}  // namespace

// One task decodes the files one after the other (decodes are serialised anyway): its heap is
// reused from one picture to the next, where a task per file would leave freed decoder memory
// in the heaps of many pool threads.
void ImagePrefetch::Start(const std::vector<std::filesystem::path>& files, Reader read, Mode mode) {
  State& state = Shared();
  std::vector<std::pair<std::filesystem::path, std::shared_ptr<Entry>>> queued;
  {
    std::lock_guard lock(state.mutex);
    for (const std::filesystem::path& file : files) {
      auto entry = std::make_shared<Entry>();
      if (state.entries.emplace(file.lexically_normal(), entry).second) {
        queued.emplace_back(file, entry);
      }
    }
  }
  if (queued.empty()) {
    return;
  }
  ThreadPool::Shared().Submit([queued = std::move(queued), read = std::move(read), mode, &state] {
    for (const auto& [file, entry] : queued) {
      std::optional<DecodedImage> image = ReadAndDecode(file, read, mode);
      std::lock_guard lock(state.mutex);
      entry->image = std::move(image);
      entry->done = true;
      state.decoded.notify_all();
    }
  });
}

std::optional<DecodedImage> ImagePrefetch::Take(const std::filesystem::path& file) {
  State& state = Shared();
  std::unique_lock lock(state.mutex);
  auto it = state.entries.find(file.lexically_normal());
  if (it == state.entries.end()) {
    return std::nullopt;
  }
  std::shared_ptr<Entry> entry = it->second;
  state.entries.erase(it);
  auto limit = std::chrono::duration<double>(kWaitLimitSeconds);
  if (!state.decoded.wait_for(lock, limit, [&entry] { return entry->done; })) {
    return std::nullopt;
  }
  return std::move(entry->image);
}

void ImagePrefetch::Clear() {
  State& state = Shared();
  std::lock_guard lock(state.mutex);
  state.entries.clear();
}

size_t ImagePrefetch::Count() {
  State& state = Shared();
  std::lock_guard lock(state.mutex);
  return state.entries.size();
}

}  // namespace engine
