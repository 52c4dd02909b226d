#pragma once
// ImagePrefetch: image files read and decoded on the shared thread pool ahead of their use, so
// that a scene built later takes its pictures ready instead of decoding PNGs on the main thread
// (a list scene's artwork and thumbnails are ~0.2 s of decoding). Take() hands a prefetched
// image over once; Clear() drops what nobody took. Any thread.

#include <filesystem>
#include <optional>
#include <vector>

#include "engine/render/ImageDecoder.h"

namespace engine {

class ImagePrefetch {
 public:
  ImagePrefetch() = delete;

  // Queues every file of `files` not already prefetched for reading and decoding.
  static void Start(const std::vector<std::filesystem::path>& files);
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
