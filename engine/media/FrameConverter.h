#pragma once
// FrameConverter: writes a decoded picture into a texture with libswscale, converting its
// format and scaling it to the texture's size in one pass. A picture without alpha goes
// straight into the device texture the drawing code lent the texture (Texture::stream), in
// that device texture's pixel layout, when one of the texture's size is there; any other goes
// into the texture's memory store as RGBA. Either way the picture is written once. The scaling
// contexts are kept while the sizes and formats stay the same.
//
// An opaque picture that changes size is scaled in two passes: first in YUV 4:2:0 at the
// texture's size, then converted without scaling to RGB. libswscale's unscaled YUV-to-RGB
// conversion is SIMD code, its scaled one is not: the two passes take about half the CPU of
// one (1280x720 to 1168x668: 1.0 against 2.1 ms a picture). Chroma is then sampled at 4:2:0
// of the texture's size, as a picture shown at its own size is. Pictures with alpha are
// scaled and converted in one pass.
//
// libswscale's SIMD conversion without scaling (5.1) writes rows in whole groups of 16 pixels:
// a row of another width gets up to 15 pixels past its end (past the buffer on the last row),
// or, for some pitches, loses its last pixels. Such pictures are converted into a scratch
// buffer of rows a multiple of 16 pixels long and copied row by row, so that nothing outside
// the picture is written and none of it is left unwritten.
//
// Where the lent device texture takes YUV planes (an accelerated renderer), a yuv420p picture
// is not converted at all: its planes are uploaded as they are, at the picture's own size, and
// the device converts and scales them while drawing. Should the device refuse them, the picture
// goes to memory instead.
//
// Internal to engine/media. Main thread only (it writes textures).

#include <array>
#include <cstdint>
#include <vector>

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
  // A picture, or a YUV 4:2:0 picture made from one: planes, row pitches, size and format
  // (an AVPixelFormat), and its colour matrix and range.
  struct Source {
    const uint8_t* const* planes;
    const int* pitches;
    int width;
    int height;
    int format;
    const int* coefficients;
    bool fullRange;
  };
  // One libswscale context, the sizes and formats it converts and the colour details last set
  // on it.
  struct Context {
    SwsContext* sws = nullptr;
    std::array<int, 6> shape{};  // source width, height, format; destination width, height, format
    const int* coefficients = nullptr;
    int fullRange = -1;
    Context() = default;
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
  };

  // `frame` scaled into `width` x `height` pixels of `format` (an AVPixelFormat) at
  // `destination`, rows `pitch` bytes apart.
  Result<void> Scale(const AVFrame& frame, int format, uint8_t* destination, int pitch, int width, int height);
  // `source` scaled into `width` x `height` yuv420p pixels in `_planes`.
  Result<void> ScaleToPlanes(const Source& source, int width, int height);
  // `source` into `width` x `height` pixels of `format` with `context` (kept while the sizes
  // and formats stay): yuv420p into `_planes`, RGB at `destination`, through `_scratch` for an
  // unscaled conversion of a width that is not a multiple of 16.
  Result<void> Run(Context& context, const Source& source, int format, uint8_t* destination, int pitch, int width,
                   int height);
  Result<void> ConvertToDevice(const AVFrame& frame, Texture& texture, TextureStream& stream);
  static bool UploadYuv(const AVFrame& frame, Texture& texture, TextureStream& stream);

  Context _direct;  // one pass: the picture to its texture
  Context _scaler;  // two passes: the picture to `_planes`, ...
  Context _toRgb;   // ... then `_planes` to the texture
  uint8_t* _planes[4] = {};  // yuv420p, from av_image_alloc
  int _planePitches[4] = {};
  int _planesWidth = 0;
  int _planesHeight = 0;
  std::vector<uint8_t> _scratch;
};

}  // namespace engine
