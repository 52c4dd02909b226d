#include "engine/media/FrameConverter.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/ThreadPool.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureStream.h"

namespace engine {

namespace {

// The YUV-to-RGB matrix the picture was made with (BT.601 when it does not say).
const int* Coefficients(const AVFrame& frame) {
  int space = SWS_CS_DEFAULT;
  switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
      space = SWS_CS_ITU709;
      break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      space = SWS_CS_BT2020;
      break;
    default:
      break;
  }
  return sws_getCoefficients(space);
}

bool HasAlpha(const AVFrame& frame) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

// The libswscale format with the bytes of `layout`. An unused byte is written as alpha 255:
// libswscale turns its x formats into the alpha ones inside its context, so asking for an x
// format would make sws_getCachedContext build a new context for every picture.
int DeviceFormat(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Rgba:
    case PixelLayout::Rgbx: return AV_PIX_FMT_RGBA;
    case PixelLayout::Bgra:
    case PixelLayout::Bgrx: return AV_PIX_FMT_BGRA;
    case PixelLayout::Argb:
    case PixelLayout::Xrgb: return AV_PIX_FMT_ARGB;
    case PixelLayout::Abgr:
    case PixelLayout::Xbgr: return AV_PIX_FMT_ABGR;
  }
  return AV_PIX_FMT_RGBA;
}

YuvMatrix MatrixOf(const AVFrame& frame) {
  if (frame.color_range == AVCOL_RANGE_JPEG) {
    return YuvMatrix::FullRange;
  }
  // BT.2020 pictures are closer to BT.709 than to BT.601, the only other choice the device has.
  switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return YuvMatrix::Bt709;
    default: return YuvMatrix::Bt601;
  }
}

// Plain 4:2:0 planes, rows top to bottom, that the device can take as they are.
bool UploadsAsYuv(const AVFrame& frame) {
  return frame.format == AV_PIX_FMT_YUV420P && frame.data[0] && frame.data[1] && frame.data[2] &&
         frame.linesize[0] > 0 && frame.linesize[1] > 0 && frame.linesize[2] > 0 && frame.width > 0 &&
         frame.height > 0;
}

constexpr int kGroup = 16;  // pixels libswscale's SIMD conversion without scaling writes at a time
// Rows of a band converted through the scratch: 32 rows of 1760 pixels are 220 KiB, so the copy
// out reads them from the core's cache. Even, as the SIMD conversion takes rows in pairs.
constexpr int kBandRows = 32;

// A bilinear context for `shape` (source width, height, format; destination width, height,
// format) on `threads` slice threads; nullptr when libswscale cannot convert it.
SwsContext* MakeContext(const std::array<int, 6>& shape, int threads) {
  SwsContext* sws = sws_alloc_context();
  if (!sws) {
    return nullptr;
  }
  const std::pair<const char*, int64_t> options[] = {
      {"srcw", shape[0]}, {"srch", shape[1]}, {"src_format", shape[2]}, {"dstw", shape[3]},
      {"dsth", shape[4]}, {"dst_format", shape[5]}, {"sws_flags", SWS_BILINEAR}, {"threads", threads}};
  for (const auto& [name, value] : options) {
    if (av_opt_set_int(sws, name, value, 0) < 0) {
      sws_freeContext(sws);
      return nullptr;
    }
  }
  if (sws_init_context(sws, nullptr, nullptr) < 0) {
    sws_freeContext(sws);
    return nullptr;
  }
  return sws;
}

// Slice threads for a large picture: one per core the process may run on (av_cpu_count follows
// the CPU affinity mask), at most 2. A third cut the calling thread's wait little more (0.67-0.89x
// of one thread's against 0.70-0.87x at 1752x1000) for up to 1.4x the CPU where two took
// 1.0-1.1x, and in the app the cores are shared with the decoder's threads.
int DefaultThreads() { return std::clamp(av_cpu_count(), 1, 2); }

}  // namespace

struct FrameConverter::Preparing {
  std::mutex mutex;  // guards made, done and abandoned
  Shape shape{};
  int threads = 1;
  SwsContext* made = nullptr;
  bool done = false;
  bool abandoned = false;

  // Lets go of `preparing`: its context, made or still to come, is freed.
  static void Abandon(std::shared_ptr<Preparing>& preparing) {
    if (!preparing) {
      return;
    }
    {
      std::lock_guard lock(preparing->mutex);
      sws_freeContext(std::exchange(preparing->made, nullptr));
      preparing->abandoned = true;
    }
    preparing.reset();  // after the unlock: this may be the last hold on the mutex
  }
};

struct FrameConverter::PlanesAhead {
  std::mutex mutex;  // guards buffer, done and abandoned
  size_t bytes = 0;
  AVBufferRef* buffer = nullptr;
  bool done = false;
  bool abandoned = false;

  static void Abandon(std::shared_ptr<PlanesAhead>& ahead) {
    if (!ahead) {
      return;
    }
    {
      std::lock_guard lock(ahead->mutex);
      av_buffer_unref(&ahead->buffer);
      ahead->abandoned = true;
    }
    ahead.reset();
  }
};

namespace {

// Row pitches of yuv420p planes of `width` x `height` pixels, padded to 64 bytes as
// av_image_alloc pads them (the conversion after reads whole groups of pixels), and the bytes
// of memory they take; false when the size cannot be laid out.
bool PlanesLayout(int width, int height, int (&pitches)[4], size_t& bytes) {
  uint8_t* offsets[4] = {};
  if (av_image_fill_linesizes(pitches, AV_PIX_FMT_YUV420P, (width + 7) & ~7) < 0) {
    return false;
  }
  for (int& pitch : pitches) {
    pitch = (pitch + 63) & ~63;
  }
  int filled = av_image_fill_pointers(offsets, AV_PIX_FMT_YUV420P, height, nullptr, pitches);
  if (filled < 0) {
    return false;
  }
  bytes = static_cast<size_t>(filled) + 64;
  return true;
}

}  // namespace

FrameConverter::Made::~Made() { sws_freeContext(sws); }

FrameConverter::Made::Made(Made&& other) noexcept
    : sws(std::exchange(other.sws, nullptr)),
      shape(std::exchange(other.shape, {})),
      threads(other.threads),
      coefficients(other.coefficients),
      fullRange(other.fullRange) {}

FrameConverter::Made& FrameConverter::Made::operator=(Made&& other) noexcept {
  if (this != &other) {
    sws_freeContext(sws);
    sws = std::exchange(other.sws, nullptr);
    shape = std::exchange(other.shape, {});
    threads = other.threads;
    coefficients = other.coefficients;
    fullRange = other.fullRange;
  }
  return *this;
}

FrameConverter::Context::~Context() { Preparing::Abandon(preparing); }

FrameConverter::FrameConverter(Options options)
    : _options(options), _threads(options.threads > 0 ? options.threads : DefaultThreads()) {}

FrameConverter::~FrameConverter() {
  PlanesAhead::Abandon(_planesAhead);
  av_frame_free(&_planes);
  av_frame_free(&_target);
  av_buffer_unref(&_planesBuffer);
}

int FrameConverter::ThreadsFor(int width, int height) const {
  return _threads > 1 && int64_t{width} * height >= _options.threadedPixels ? _threads : 1;
}

FrameConverter::Made* FrameConverter::ContextFor(Context& context, const Shape& shape, bool threaded) {
  std::array<Made, 2>& kept = context.kept;
  // The latest first; one of the same shape is replaced, else the older of the two goes.
  auto keep = [&kept](Made made) -> Made* {
    if (kept[1].shape == made.shape) {
      std::swap(kept[0], kept[1]);
    } else if (kept[0].shape != made.shape) {
      kept[1] = std::move(kept[0]);
    }
    kept[0] = std::move(made);
    return &kept[0];
  };
  auto make = [&keep, &shape](int threads) -> Made* {
    Made made;
    made.sws = MakeContext(shape, threads);
    if (!made.sws) {
      return nullptr;
    }
    made.shape = shape;
    made.threads = threads;
    return keep(std::move(made));
  };
  // A threaded context made on the pool takes the place of its shape's one-thread context.
  if (context.preparing) {
    std::unique_lock lock(context.preparing->mutex);
    if (context.preparing->done) {
      Made made;
      made.sws = std::exchange(context.preparing->made, nullptr);
      made.shape = context.preparing->shape;
      made.threads = context.preparing->threads;
      lock.unlock();
      if (made.sws) {
        keep(std::move(made));
      } else {
        context.unthreaded = context.preparing->shape;  // libswscale cannot thread it: not asked again
      }
      context.preparing.reset();
    }
  }
  if (kept[1].shape == shape && kept[0].shape != shape) {
    std::swap(kept[0], kept[1]);
  }
  int threads = !threaded || shape == context.unthreaded ? 1 : ThreadsFor(shape[3], shape[4]);
  bool found = kept[0].sws && kept[0].shape == shape;
  if (found && kept[0].threads == threads) {
    return &kept[0];
  }
  if (threads == 1) {
    return make(1);
  }
  if (!_options.prepareOnPool) {
    if (Made* threaded = make(threads)) {
      return threaded;
    }
    context.unthreaded = shape;
    return make(1);
  }
  PrepareOnPool(context, shape, threads);
  return found ? &kept[0] : make(1);
}

void FrameConverter::PrepareOnPool(Context& context, const Shape& shape, int threads) {
  if (context.preparing && context.preparing->shape == shape) {
    return;
  }
  Preparing::Abandon(context.preparing);
  auto preparing = std::make_shared<Preparing>();
  preparing->shape = shape;
  preparing->threads = threads;
  context.preparing = preparing;
  ThreadPool::Shared().Submit([preparing] {
    SwsContext* sws = MakeContext(preparing->shape, preparing->threads);
    std::lock_guard lock(preparing->mutex);
    if (preparing->abandoned) {
      sws_freeContext(sws);
      return;
    }
    preparing->made = sws;
    preparing->done = true;
  });
}

void FrameConverter::PrepareFor(const AVFrame& frame, int width, int height) {
  if (!_options.prepareOnPool || HasAlpha(frame) || (frame.width == width && frame.height == height) || width < 1 ||
      height < 1 || frame.width < 1 || frame.height < 1) {
    return;
  }
  Shape shape{frame.width, frame.height, frame.format, width, height, AV_PIX_FMT_YUV420P};
  int threads = shape == _scaler.unthreaded ? 1 : ThreadsFor(width, height);
  bool made = std::ranges::any_of(_scaler.kept, [&](const Made& kept) {
    return kept.sws && kept.shape == shape && kept.threads == threads;
  });
  if (!made) {
    PrepareOnPool(_scaler, shape, threads);
  }
  int pitches[4] = {};
  size_t bytes = 0;
  if (!PlanesLayout(width, height, pitches, bytes) || (_planesBuffer && _planesBuffer->size >= bytes) ||
      (_planesAhead && _planesAhead->bytes >= bytes)) {
    return;
  }
  PlanesAhead::Abandon(_planesAhead);
  auto ahead = std::make_shared<PlanesAhead>();
  ahead->bytes = bytes;
  _planesAhead = ahead;
  ThreadPool::Shared().Submit([ahead] {
    AVBufferRef* buffer = av_buffer_allocz(ahead->bytes);  // its pages touched here, not by the picture
    std::lock_guard lock(ahead->mutex);
    if (ahead->abandoned) {
      av_buffer_unref(&buffer);
      return;
    }
    ahead->buffer = buffer;
    ahead->done = true;
  });
}

Result<void> FrameConverter::Convert(const AVFrame& frame, Texture& texture) {
  _lastThreads = 1;
  if (!texture.hasPixels()) {
    return Failure{"the texture has no pixel store"};
  }
  bool opaque = !HasAlpha(frame);
  std::shared_ptr<TextureStream> stream = opaque ? texture.stream() : nullptr;
  if (stream && stream->yuv() && UploadsAsYuv(frame) && UploadYuv(frame, texture, *stream)) {
    return {};
  }
  if (stream && !stream->yuv() && stream->width() == texture.width() && stream->height() == texture.height()) {
    return ConvertToDevice(frame, texture, *stream);
  }
  // Only a picture written to memory makes a store that a resize left to be made.
  std::span<uint8_t> pixels = texture.rawPixels();
  auto written = Scale(frame, AV_PIX_FMT_RGBA, pixels.data(), texture.width() * Texture::kBytesPerPixel,
                       texture.width(), texture.height());
  if (written) {
    texture.Apply(opaque);
  }
  return written;
}

// The device texture is written in place; the memory store keeps its older picture.
Result<void> FrameConverter::ConvertToDevice(const AVFrame& frame, Texture& texture, TextureStream& stream) {
  std::optional<TextureStream::Pixels> target = stream.Lock();
  if (!target) {
    return Failure{"the device texture cannot be written"};
  }
  auto written = Scale(frame, DeviceFormat(stream.layout()), target->data, target->pitch, stream.width(),
                       stream.height());
  if (written) {
    texture.Apply(true);
  }
  // A failed write may have left part of a picture: the device then shows no version, and the
  // drawing code uploads the memory store instead.
  stream.Commit(written ? texture.version() : 0);
  return written;
}

// The planes go to the device at the picture's size; the memory store keeps its older picture.
bool FrameConverter::UploadYuv(const AVFrame& frame, Texture& texture, TextureStream& stream) {
  YuvPlanes planes{.y = frame.data[0],
                   .u = frame.data[1],
                   .v = frame.data[2],
                   .yPitch = frame.linesize[0],
                   .uPitch = frame.linesize[1],
                   .vPitch = frame.linesize[2],
                   .width = frame.width,
                   .height = frame.height,
                   .matrix = MatrixOf(frame)};
  // The version Apply is about to count.
  if (!stream.WriteYuv(planes, texture.version() + 1)) {
    return false;
  }
  texture.Apply(true);
  return true;
}

Result<void> FrameConverter::Scale(const AVFrame& frame, int format, uint8_t* destination, int pitch, int width,
                                   int height) {
  Source source{.frame = &frame,
                .planes = frame.data,
                .pitches = frame.linesize,
                .width = frame.width,
                .height = frame.height,
                .format = frame.format,
                .coefficients = Coefficients(frame),
                .fullRange = frame.color_range == AVCOL_RANGE_JPEG};
  bool scaled = frame.width != width || frame.height != height;
  if (!scaled || HasAlpha(frame)) {
    // libswscale's slice threads write a scaled picture with alpha differently from one
    // context from the second picture on (rows at a band's edge): on one thread.
    return Run(_direct, source, format, destination, pitch, width, height, !HasAlpha(frame));
  }
  if (auto planes = ScaleToPlanes(source, width, height); !planes) {
    return planes;
  }
  Source scaledPlanes{.frame = _planes,
                      .planes = _planes->data,
                      .pitches = _planes->linesize,
                      .width = width,
                      .height = height,
                      .format = AV_PIX_FMT_YUV420P,
                      .coefficients = source.coefficients,
                      .fullRange = source.fullRange};
  return Run(_toRgb, scaledPlanes, format, destination, pitch, width, height);
}

Result<void> FrameConverter::ScaleToPlanes(const Source& source, int width, int height) {
  if (!_planes && !(_planes = av_frame_alloc())) {
    return Failure{"no memory for a scaled picture"};
  }
  if (_planes->width != width || _planes->height != height) {
    av_frame_unref(_planes);
    int pitches[4] = {};
    size_t wanted = 0;
    if (!PlanesLayout(width, height, pitches, wanted)) {
      return Failure{"no memory for a scaled picture"};
    }
    // Kept across sizes: a picture no larger than one before reuses its memory. Memory made
    // ahead (PrepareFor) is taken when it is there and large enough.
    if (_planesAhead && (!_planesBuffer || _planesBuffer->size < wanted)) {
      std::unique_lock lock(_planesAhead->mutex);
      if (_planesAhead->done && _planesAhead->buffer && _planesAhead->buffer->size >= wanted) {
        av_buffer_unref(&_planesBuffer);
        _planesBuffer = std::exchange(_planesAhead->buffer, nullptr);
      }
      bool settled = _planesAhead->done;
      lock.unlock();
      if (settled) {
        _planesAhead.reset();
      }
    }
    if (!_planesBuffer || _planesBuffer->size < wanted) {
      av_buffer_unref(&_planesBuffer);
      if (!(_planesBuffer = av_buffer_allocz(wanted))) {
        return Failure{"no memory for a scaled picture"};
      }
    }
    if (!(_planes->buf[0] = av_buffer_ref(_planesBuffer))) {
      return Failure{"no memory for a scaled picture"};
    }
    av_image_fill_pointers(_planes->data, AV_PIX_FMT_YUV420P, height, _planesBuffer->data, pitches);
    std::copy(std::begin(pitches), std::end(pitches), _planes->linesize);
    _planes->format = AV_PIX_FMT_YUV420P;
    _planes->width = width;
    _planes->height = height;
  }
  // The planes keep the picture's range: the conversion to RGB reads them with it.
  return Run(_scaler, source, AV_PIX_FMT_YUV420P, nullptr, 0, width, height);
}

FrameConverter::Made* FrameConverter::Prepared(Context& context, const Source& source, int format, int width,
                                               int height, bool threaded) {
  Made* made = ContextFor(context, {source.width, source.height, source.format, width, height, format}, threaded);
  if (!made) {
    return nullptr;
  }
  // Setting the details rebuilds the context's conversion tables: only when they change.
  int fullRange = source.fullRange ? 1 : 0;
  if (made->coefficients != source.coefficients || made->fullRange != fullRange) {
    // A YUV destination keeps the source's matrix and range (with any other, libswscale converts
    // the matrix too, at twice the cost of the scaling); an RGB one is full range.
    bool yuv = format == AV_PIX_FMT_YUV420P;
    sws_setColorspaceDetails(made->sws, source.coefficients, fullRange,
                             yuv ? source.coefficients : sws_getCoefficients(SWS_CS_DEFAULT), yuv ? fullRange : 1, 0,
                             1 << 16, 1 << 16);
    made->coefficients = source.coefficients;
    made->fullRange = fullRange;
  }
  _lastThreads = std::max(_lastThreads, made->threads);
  return made;
}

Result<void> FrameConverter::Run(Context& context, const Source& source, int format, uint8_t* destination, int pitch,
                                 int width, int height, bool threaded) {
  auto to = static_cast<AVPixelFormat>(format);
  bool unscaled = source.width == width && source.height == height;
  bool throughScratch = unscaled && to != AV_PIX_FMT_YUV420P && width % kGroup != 0;
  // libswscale converts yuv420p and yuv422p pictures of an even height without scaling with
  // its SIMD code, each pair of rows from its own samples alone: bands of rows converted as
  // pictures of their own are the same bytes as the whole picture, and the scratch holds a band.
  bool inBands = throughScratch && height % 2 == 0 && height > kBandRows &&
                 (source.format == AV_PIX_FMT_YUV420P || source.format == AV_PIX_FMT_YUV422P);
  if (inBands) {
    return ConvertInBands(source, format, destination, pitch);
  }
  Made* made = Prepared(context, source, format, width, height, threaded);
  if (!made) {
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(source.format));
    return Failure{"libswscale cannot convert " + std::string(name ? name : "?") + " pictures"};
  }
  int scratchPitch = (width + kGroup - 1) / kGroup * kGroup * Texture::kBytesPerPixel;
  if (size_t bytes = static_cast<size_t>(scratchPitch) * height; throughScratch && _scratch.size() < bytes) {
    _scratch.resize(bytes);
  }
  uint8_t* target = throughScratch ? _scratch.data() : destination;
  int targetPitch = throughScratch ? scratchPitch : pitch;
  bool converted = false;
  if (made->threads > 1) {
    converted = RunThreaded(*made, source, to == AV_PIX_FMT_YUV420P ? nullptr : target, targetPitch);
  } else {
    uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
    int strides[4] = {targetPitch, 0, 0, 0};
    if (to == AV_PIX_FMT_YUV420P) {
      std::copy(_planes->data, _planes->data + 4, planes);
      std::copy(_planes->linesize, _planes->linesize + 4, strides);
    }
    converted = sws_scale(made->sws, source.planes, source.pitches, 0, source.height, planes, strides) >= 0;
  }
  if (!converted) {
    return Failure{"libswscale could not convert the picture"};
  }
  if (throughScratch) {
    CopyRows(destination, pitch, width, height, scratchPitch);
  }
  return {};
}

void FrameConverter::CopyRows(uint8_t* destination, int pitch, int width, int rows, int scratchPitch) const {
  size_t rowBytes = static_cast<size_t>(width) * Texture::kBytesPerPixel;
  for (int y = 0; y < rows; ++y) {
    std::memcpy(destination + static_cast<ptrdiff_t>(y) * pitch, _scratch.data() + static_cast<size_t>(y) * scratchPitch,
                rowBytes);
  }
}

Result<void> FrameConverter::ConvertInBands(const Source& source, int format, uint8_t* destination, int pitch) {
  int width = source.width, height = source.height;
  int scratchPitch = (width + kGroup - 1) / kGroup * kGroup * Texture::kBytesPerPixel;
  if (size_t bytes = static_cast<size_t>(scratchPitch) * kBandRows; _scratch.size() < bytes) {
    _scratch.resize(bytes);
  }
  int chromaShift = source.format == AV_PIX_FMT_YUV420P ? 1 : 0;
  for (int top = 0; top < height; top += kBandRows) {
    int rows = std::min(kBandRows, height - top);
    const uint8_t* planes[4] = {source.planes[0] + static_cast<ptrdiff_t>(top) * source.pitches[0],
                                source.planes[1] + static_cast<ptrdiff_t>(top >> chromaShift) * source.pitches[1],
                                source.planes[2] + static_cast<ptrdiff_t>(top >> chromaShift) * source.pitches[2],
                                nullptr};
    Source band = source;
    band.frame = nullptr;
    band.planes = planes;
    band.height = rows;
    // Two shapes at most: whole bands and the last one.
    Made* made = Prepared(_bands, band, format, width, rows, false);
    if (!made) {
      const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(source.format));
      return Failure{"libswscale cannot convert " + std::string(name ? name : "?") + " pictures"};
    }
    uint8_t* target[4] = {_scratch.data(), nullptr, nullptr, nullptr};
    int strides[4] = {scratchPitch, 0, 0, 0};
    if (sws_scale(made->sws, planes, source.pitches, 0, rows, target, strides) < 0) {
      return Failure{"libswscale could not convert the picture"};
    }
    CopyRows(destination + static_cast<ptrdiff_t>(top) * pitch, pitch, width, rows, scratchPitch);
  }
  return {};
}

// libswscale runs its slice threads only through its frame calls, which hold counted frames: the
// source's own, and a view of the destination that frees nothing.
bool FrameConverter::RunThreaded(Made& made, const Source& source, uint8_t* target, int pitch) {
  AVFrame* destination = _planes;
  if (target) {
    if (!_target && !(_target = av_frame_alloc())) {
      return false;
    }
    av_frame_unref(_target);
    _target->format = made.shape[5];
    _target->width = made.shape[3];
    _target->height = made.shape[4];
    _target->data[0] = target;
    _target->linesize[0] = pitch;
    _target->buf[0] = av_buffer_create(target, static_cast<size_t>(pitch) * made.shape[4],
                                       [](void*, uint8_t*) {}, nullptr, 0);
    if (!_target->buf[0]) {
      return false;
    }
    destination = _target;
  }
  bool converted = sws_scale_frame(made.sws, destination, source.frame) >= 0;
  if (target) {
    av_frame_unref(_target);
  }
  return converted;
}

}  // namespace engine
