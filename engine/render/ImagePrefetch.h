#pragma once
// ImagePrefetch: image files read and decoded on the shared thread pool ahead of their use, so
// that a scene built later takes its pictures ready instead of decoding PNGs on the main thread
// (a list scene's artwork and thumbnails are ~0.2 s of decoding). Take() hands a prefetched
// image over once; Clear() drops what nobody took. Any thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "engine/render/ImageDecoder.h"

namespace engine {

class ImagePrefetch {
 public:
  ImagePrefetch() = delete;

  // The bytes of an image file, or why not; called on a pool thread. The caller's reader bounds
  // the read (a size cap, regular files only): this layer has no file policy of its own.
  using Reader = std::function<Result<std::string>(const std::filesystem::path&)>;

  // Queues every file of `files` not already prefetched for reading with `read` and decoding.
  static void Start(const std::vector<std::filesystem::path>& files, Reader read);
  // The decoded image of `file` when it was prefetched (waiting up to kWaitLimit for a decode
  // under way), removed from the prefetch; nullopt when it was not, or failed to decode.
  static std::optional<DecodedImage> Take(const std::filesystem::path& file);
  // Forgets every prefetched image not taken yet (decodes under way finish into nothing).
  static void Clear();
  // Number of images prefetched and not taken (finished or under way).
  static size_t Count();

  // How long Take waits for a decode under way before giving up on it (the caller decodes).
  static constexpr double kWaitLimitSeconds = 2.0;
};

}  // namespace engine
