#pragma once
// FrameConverter: writes a decoded picture into a texture with libswscale, converting its
// format and scaling it to the texture's size in one pass. A picture without alpha goes
// straight into the device texture the drawing code lent the texture (Texture::stream), in
// that device texture's pixel layout, when one of the texture's size is there; any other goes
// into the texture's memory store as RGBA. Either way the picture is written once.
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
// the picture is written and none of it is left unwritten. Where that SIMD code converts the
// picture (yuv420p or yuv422p of an even height; libswscale takes its generic path for an odd
// one) each pair of rows depends on its own samples alone, so it goes 32 rows at a time through
// a scratch of one band (220 KiB at 1752 pixels, read back from the core's cache; the whole
// picture's was 7 MiB, whose pages took 5-8 ms to fault in for the first picture at a size).
//
// Where the lent device texture takes YUV planes (an accelerated renderer), a yuv420p picture
// is not converted at all: its planes are uploaded as they are, at the picture's own size, and
// the device converts and scales them while drawing. Should the device refuse them, the picture
// goes to memory instead.
//
// A large opaque picture (by default from 1.2 million pixels of texture: 1752x1000 and up) is
// converted on libswscale's own slice threads, one per core the process may run on, at most 2:
// each thread writes a band of rows with a context of its own, the calling thread one of them.
// The bands are the rows one context writes, byte for byte; the calling thread waits 0.7-0.87x
// as long at 1752x1000 and the process spends up to 12 % more CPU on the picture, so smaller
// pictures stay on one thread (the 1280x720 layout's CPU cannot spare it). The bands of rows
// through the scratch go on one thread (they are small and quick). A threaded context takes
// 3-7 ms to make: it is made on the shared thread pool, and until it is there pictures go on
// one thread with a context made at once (under 1 ms). Each pass keeps the contexts of its last
// two sizes, so switching between two layouts makes none; the planes' and scratch memory only
// grow.
//
// Internal to engine/media. Main thread only (it writes textures).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Result.h"

struct AVBufferRef;
struct AVFrame;
struct SwsContext;

namespace engine {

class Texture;
class TextureStream;

class FrameConverter {
 public:
  struct Options {
    // Threads a large picture's conversion is split over; 0: one per core the process may run
    // on (its CPU affinity), at most 2. 1 converts every picture on the calling thread.
    int threads = 0;
    // Texture pixels from which a picture is converted on several threads.
    int64_t threadedPixels = 1'200'000;
    // A threaded context is made on the shared thread pool (pictures go on one thread until it
    // is there); false makes it at once.
    bool prepareOnPool = true;
  };

  FrameConverter() : FrameConverter(Options{}) {}
  explicit FrameConverter(Options options);
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // Converts `frame` into `texture` (at the texture's size) and counts the change in its
  // version, telling it whether the picture is opaque. Fails, leaving the texture as it was,
  // for a texture without pixels or a picture libswscale cannot convert.
  Result<void> Convert(const AVFrame& frame, Texture& texture);

  // Makes ahead, on the shared thread pool, what pictures like `frame` scaled to `width` x
  // `height` pixels will need: the scaled planes' memory and the scaling pass's context (the
  // first picture at a new size otherwise pays for both, 2-4 ms at 1750x1002). For a size the
  // texture is likely to be drawn at before any drawing has asked for it; nothing is converted.
  void PrepareFor(const AVFrame& frame, int width, int height);
  // True while the scaled planes' memory is on its way or made and not taken (tests).
  bool planesPrepared() const { return _planesAhead != nullptr; }

  // The most threads a pass of the last picture ran on (1 before any).
  int lastThreads() const { return _lastThreads; }

 private:
  // A picture, or a YUV 4:2:0 picture made from one: planes, row pitches, size and format
  // (an AVPixelFormat), and its colour matrix and range.
  struct Source {
    const AVFrame* frame;  // holding the planes, for a threaded conversion
    const uint8_t* const* planes;
    const int* pitches;
    int width;
    int height;
    int format;
    const int* coefficients;
    bool fullRange;
  };
  using Shape = std::array<int, 6>;  // source width, height, format; destination width, height, format
  // One libswscale context, what it converts, on how many threads, and the colour details last
  // set on it.
  struct Made {
    SwsContext* sws = nullptr;
    Shape shape{};
    int threads = 1;
    const int* coefficients = nullptr;
    int fullRange = -1;
    Made() = default;
    ~Made();
    Made(Made&& other) noexcept;
    Made& operator=(Made&& other) noexcept;
  };
  // A threaded context being made on the pool; shared with the task, which frees the context
  // should the converter be gone (or want another) by the time it is made.
  struct Preparing;
  // The scaled planes' memory allocated on the pool (PrepareFor), shared with the task like
  // Preparing.
  struct PlanesAhead;
  // One pass: its contexts of the last two sizes (the latest first) and the threaded context
  // on its way.
  struct Context {
    std::array<Made, 2> kept;
    std::shared_ptr<Preparing> preparing;
    Shape unthreaded{};  // a shape libswscale could not make a threaded context for
    Context() = default;
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
  };

  // The context of `context` for `shape` (on one thread unless `threaded` and the picture is
  // large), made when there is none; nullptr when libswscale cannot convert it.
  Made* ContextFor(Context& context, const Shape& shape, bool threaded);
  // Has `context`'s context for `shape` on `threads` threads made on the pool, unless it is
  // there or on its way.
  void PrepareOnPool(Context& context, const Shape& shape, int threads);
  // Threads a conversion into `width` x `height` pixels is split over.
  int ThreadsFor(int width, int height) const;
  // The context of `context` for `source` into `width` x `height` pixels of `format`, with the
  // source's colour details set; nullptr when libswscale cannot convert it.
  Made* Prepared(Context& context, const Source& source, int format, int width, int height, bool threaded);
  // `rows` rows of `width` pixels from `_scratch` (rows `scratchPitch` bytes apart) to
  // `destination` (`pitch` apart).
  void CopyRows(uint8_t* destination, int pitch, int width, int rows, int scratchPitch) const;
  // `source` (yuv420p or yuv422p, an even height) converted without scaling into RGB rows
  // `pitch` bytes apart at `destination`, 32 rows at a time through `_scratch`.
  Result<void> ConvertInBands(const Source& source, int format, uint8_t* destination, int pitch);
  // `source` converted with `made` on its slice threads, into `_planes` when `target` is null,
  // else into RGB rows `pitch` bytes apart at `target`. False when libswscale fails.
  bool RunThreaded(Made& made, const Source& source, uint8_t* target, int pitch);

  // `frame` scaled into `width` x `height` pixels of `format` (an AVPixelFormat) at
  // `destination`, rows `pitch` bytes apart.
  Result<void> Scale(const AVFrame& frame, int format, uint8_t* destination, int pitch, int width, int height);
  // `source` scaled into `width` x `height` yuv420p pixels in `_planes`.
  Result<void> ScaleToPlanes(const Source& source, int width, int height);
  // `source` into `width` x `height` pixels of `format` with `context`: yuv420p into `_planes`,
  // RGB at `destination`, through `_scratch` for an unscaled conversion of a width that is not
  // a multiple of 16.
  Result<void> Run(Context& context, const Source& source, int format, uint8_t* destination, int pitch, int width,
                   int height, bool threaded = true);
  Result<void> ConvertToDevice(const AVFrame& frame, Texture& texture, TextureStream& stream);
  static bool UploadYuv(const AVFrame& frame, Texture& texture, TextureStream& stream);

  Options _options;
  int _threads = 1;  // for a large picture
  int _lastThreads = 1;
  Context _direct;  // one pass: the picture to its texture
  Context _scaler;  // two passes: the picture to `_planes`, ...
  Context _toRgb;   // ... then `_planes` to the texture
  Context _bands;   // without scaling, through the scratch a band of rows at a time
  AVFrame* _planes = nullptr;  // yuv420p in `_planesBuffer`, rows padded to 64 bytes
  AVBufferRef* _planesBuffer = nullptr;  // grows only
  std::shared_ptr<PlanesAhead> _planesAhead;
  AVFrame* _target = nullptr;  // a view of the destination, for a threaded conversion
  std::vector<uint8_t> _scratch;  // a band of rows, or a whole picture of an odd height; grows only
};

}  // namespace engine
