#pragma once
// ImageDecoder: PNG and JPEG bytes in memory to RGBA pixels, with SDL_image. Other formats that
// SDL_image could read (BMP, GIF, TIFF, WebP, ...) are refused: images come from the network
// and from packaged files, and only these two are expected, so no other parser sees the bytes.
//
// Decoding needs no video device and does not initialise SDL. SDL_image's own start-up runs
// once, on the first call, and its loaders keep unguarded global state, so decodes are
// serialised under one mutex. Any thread.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

// A decoded image: RGBA bytes, row 0 at the top, width * height * 4 bytes.
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

class ImageDecoder {
 public:
  ImageDecoder() = delete;

  // Any thread. The image in `bytes`, or an error: "no image data (0 bytes)", "not a PNG or
  // JPEG image" (by its signature), or "PNG image could not be decoded: " / "JPEG image could
  // not be decoded: " followed by the reason: for a PNG whose chunks run past the end of the
  // data or that ends before its IEND chunk (a truncated file) a check of ours, made before
  // SDL_image sees the bytes; else SDL_image's.
  static Result<DecodedImage> Decode(std::span<const uint8_t> bytes);
};

}  // namespace engine
