#include "engine/media/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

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

}  // namespace

FrameConverter::Context::~Context() { sws_freeContext(sws); }

FrameConverter::~FrameConverter() { av_freep(&_planes[0]); }

Result<void> FrameConverter::Convert(const AVFrame& frame, Texture& texture) {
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
  Source source{.planes = frame.data,
                .pitches = frame.linesize,
                .width = frame.width,
                .height = frame.height,
                .format = frame.format,
                .coefficients = Coefficients(frame),
                .fullRange = frame.color_range == AVCOL_RANGE_JPEG};
  bool scaled = frame.width != width || frame.height != height;
  if (!scaled || HasAlpha(frame)) {
    return Run(_direct, source, format, destination, pitch, width, height);
  }
  if (auto planes = ScaleToPlanes(source, width, height); !planes) {
    return planes;
  }
  Source scaledPlanes{.planes = _planes,
                      .pitches = _planePitches,
                      .width = width,
                      .height = height,
                      .format = AV_PIX_FMT_YUV420P,
                      .coefficients = source.coefficients,
                      .fullRange = source.fullRange};
  return Run(_toRgb, scaledPlanes, format, destination, pitch, width, height);
}

Result<void> FrameConverter::ScaleToPlanes(const Source& source, int width, int height) {
  if (_planesWidth != width || _planesHeight != height) {
    av_freep(&_planes[0]);
    _planesWidth = _planesHeight = 0;
    // Rows padded to 64 bytes: the conversion after reads whole groups of pixels.
    int bytes = av_image_alloc(_planes, _planePitches, width, height, AV_PIX_FMT_YUV420P, 64);
    if (bytes < 0) {
      return Failure{"no memory for a scaled picture"};
    }
    std::memset(_planes[0], 0, static_cast<size_t>(bytes));
    _planesWidth = width;
    _planesHeight = height;
  }
  // The planes keep the picture's range: the conversion to RGB reads them with it.
  return Run(_scaler, source, AV_PIX_FMT_YUV420P, nullptr, 0, width, height);
}

Result<void> FrameConverter::Run(Context& context, const Source& source, int format, uint8_t* destination, int pitch,
                                 int width, int height) {
  auto from = static_cast<AVPixelFormat>(source.format);
  auto to = static_cast<AVPixelFormat>(format);
  SwsContext* sws = sws_getCachedContext(context.sws, source.width, source.height, from, width, height, to,
                                         SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws) {
    context.sws = nullptr;  // sws_getCachedContext freed the old one
    const char* name = av_get_pix_fmt_name(from);
    return Failure{"libswscale cannot convert " + std::string(name ? name : "?") + " pictures"};
  }
  context.sws = sws;
  // A new context (it may reuse the old one's address) has libswscale's default details.
  std::array<int, 6> shape{source.width, source.height, source.format, width, height, format};
  if (shape != context.shape) {
    context.shape = shape;
    context.coefficients = nullptr;
    context.fullRange = -1;
  }
  // Setting the details rebuilds the context's conversion tables: only when they change.
  int fullRange = source.fullRange ? 1 : 0;
  if (context.coefficients != source.coefficients || context.fullRange != fullRange) {
    // A YUV destination keeps the source's matrix and range (with any other, libswscale converts
    // the matrix too, at twice the cost of the scaling); an RGB one is full range.
    bool yuv = to == AV_PIX_FMT_YUV420P;
    sws_setColorspaceDetails(sws, source.coefficients, fullRange,
                             yuv ? source.coefficients : sws_getCoefficients(SWS_CS_DEFAULT), yuv ? fullRange : 1, 0,
                             1 << 16, 1 << 16);
    context.coefficients = source.coefficients;
    context.fullRange = fullRange;
  }
  bool unscaled = source.width == width && source.height == height;
  constexpr int kGroup = 16;  // pixels the SIMD conversion writes at a time
  bool throughScratch = unscaled && to != AV_PIX_FMT_YUV420P && width % kGroup != 0;
  int scratchPitch = (width + kGroup - 1) / kGroup * kGroup * Texture::kBytesPerPixel;
  if (throughScratch) {
    _scratch.resize(static_cast<size_t>(scratchPitch) * height);
  }
  uint8_t* target = throughScratch ? _scratch.data() : destination;
  int targetPitch = throughScratch ? scratchPitch : pitch;
  uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
  int strides[4] = {targetPitch, 0, 0, 0};
  if (to == AV_PIX_FMT_YUV420P) {
    std::copy(std::begin(_planes), std::end(_planes), planes);
    std::copy(std::begin(_planePitches), std::end(_planePitches), strides);
  }
  if (sws_scale(sws, source.planes, source.pitches, 0, source.height, planes, strides) < 0) {
    return Failure{"libswscale could not convert the picture"};
  }
  if (throughScratch) {
    size_t rowBytes = static_cast<size_t>(width) * Texture::kBytesPerPixel;
    for (int y = 0; y < height; ++y) {
      std::memcpy(destination + static_cast<ptrdiff_t>(y) * pitch, _scratch.data() + static_cast<size_t>(y) * scratchPitch,
                  rowBytes);
    }
  }
  return {};
}

}  // namespace engine
