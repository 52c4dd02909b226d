#pragma once
// FrameConverter: writes a decoded picture into a texture with libswscale, converting its
// format and scaling it to the texture's size in one pass. A picture without alpha goes
// straight into the device texture the drawing code lent the texture (Texture::stream), in
// that device texture's pixel layout, when one of the texture's size is there; any other goes
// into the texture's memory store as RGBA. Either way the picture is written once. The scaling
// context is kept while the sizes and formats stay the same.
//
// Where the lent device texture takes YUV planes (an accelerated renderer), a yuv420p picture
// is not converted at all: its planes are uploaded as they are, at the picture's own size, and
// the device converts and scales them while drawing. Should the device refuse them, the picture
// goes to memory instead.
//
// Internal to engine/media. Main thread only (it writes textures).

#include <cstdint>

#include "engine/core/Result.h"

struct AVFrame;
struct SwsContext;

namespace engine {

class Texture;
class TextureStream;

class FrameConverter {
 public:
  FrameConverter() = default;
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // Converts `frame` into `texture` (at the texture's size) and counts the change in its
  // version, telling it whether the picture is opaque. Fails, leaving the texture as it was,
  // for a texture without pixels or a picture libswscale cannot convert.
  Result<void> Convert(const AVFrame& frame, Texture& texture);

 private:
  // `frame` scaled into `width` x `height` pixels of `format` (an AVPixelFormat) at
  // `destination`, rows `pitch` bytes apart.
  Result<void> Scale(const AVFrame& frame, int format, uint8_t* destination, int pitch, int width, int height);
  Result<void> ConvertToDevice(const AVFrame& frame, Texture& texture, TextureStream& stream);
  static bool UploadYuv(const AVFrame& frame, Texture& texture, TextureStream& stream);

  SwsContext* _context = nullptr;
};

}  // namespace engine
