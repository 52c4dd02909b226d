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

  // What a prefetch does with a file: decode it, or only read its bytes and check its header
  // (an image drawn late or seldom: a texture made from it decodes when it is first drawn, and
  // nothing holds its pixels before).
  enum class Mode { Decode, Read };
  // Queues every file of `files` not already prefetched for reading with `read` (and decoding).
  static void Start(const std::vector<std::filesystem::path>& files, Reader read, Mode mode = Mode::Decode);
  // The decoded image of `file` when it was prefetched (waiting up to kWaitLimit for a decode
  // under way), removed from the prefetch; nullopt when it was not, or failed to decode. An
  // image prefetched with Mode::Read has its size and bytes and no pixels yet.
  static std::optional<DecodedImage> Take(const std::filesystem::path& file);
  // Forgets every prefetched image not taken yet (decodes under way finish into nothing).
  static void Clear();
  // Number of images prefetched and not taken (finished or under way).
  static size_t Count();

  // How long Take waits for a decode under way before giving up on it (the caller decodes).
  static constexpr double kWaitLimitSeconds = 2.0;
};

}  // namespace engine
