#pragma once
// ImageDecoder: PNG and JPEG bytes in memory to RGBA pixels, with SDL_image. Other formats that
// SDL_image could read (BMP, GIF, TIFF, WebP, ...) are refused: images come from the network
// and from packaged files, and only these two are expected, so no other parser sees the bytes.
//
// Decoding needs no video device and does not initialise SDL. SDL_image's own start-up runs
// once, on the first call, and its loaders keep unguarded global state, so decodes are
// serialised under one mutex. Any thread.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

// A decoded image: RGBA bytes, row 0 at the top, width * height * 4 bytes.
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  // The PNG or JPEG bytes it was decoded from, when its caller keeps them (a texture made from
  // it may then let its pixels go and decode them again).
  std::shared_ptr<const std::vector<uint8_t>> encoded = nullptr;
};

class ImageDecoder {
 public:
  ImageDecoder() = delete;

  // The largest image decoded: each side at most kMaxSide pixels (a texture's largest side)
  // and at most kMaxPixels pixels in all (64 Mi pixels: 256 MiB as RGBA).
  static constexpr int kMaxSide = 16384;
  static constexpr uint64_t kMaxPixels = uint64_t{64} << 20;

  // Any thread. The image in `bytes`, or an error: "no image data (0 bytes)", "not a PNG or
  // JPEG image" (by its signature), "PNG image of W x H pixels is over the decoding limit of
  // ..." (the same for JPEG) when the size in its header is beyond the limits above, or "PNG
  // image could not be decoded: " / "JPEG image could not be decoded: " followed by the reason.
  // The header is read first, by checks of ours made before SDL_image sees the bytes, so that
  // no decoder allocates for a size it will not be given: a PNG whose chunks run past the end
  // of the data, that ends before its IEND chunk (a truncated file) or that does not start
  // with IHDR, a JPEG whose data ends or starts its scan before a frame header, and a
  // declared size of 0 are refused there; any other reason is SDL_image's.
  static Result<DecodedImage> Decode(std::span<const uint8_t> bytes);
  // Any thread. The width and height the header of `bytes` declares, after the same checks
  // Decode makes before decoding (and with the same errors); no pixels are decoded. Data the
  // header checks pass may still fail to decode.
  struct Size {
    int width = 0;
    int height = 0;
  };
  static Result<Size> ReadSize(std::span<const uint8_t> bytes);
};

}  // namespace engine
