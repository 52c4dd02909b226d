#pragma once
// FrameConverter: writes a decoded picture into a texture with libswscale, converting its
// format to RGBA and scaling it to the texture's size in one pass. The scaling context is kept
// while the sizes and formats stay the same.
//
// Internal to engine/media. Main thread only (it writes textures).

#include "engine/core/Result.h"

struct AVFrame;
struct SwsContext;

namespace engine {

class Texture;

class FrameConverter {
 public:
  FrameConverter() = default;
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // Converts `frame` into `texture`'s pixel store (at the texture's size) and counts the change
  // in its version. Fails, leaving the texture as it was, for a texture without pixels or a
  // picture libswscale cannot convert.
  Result<void> Convert(const AVFrame& frame, Texture& texture);

 private:
  SwsContext* _context = nullptr;
};

}  // namespace engine
