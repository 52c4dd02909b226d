#include "engine/media/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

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

FrameConverter::~FrameConverter() { sws_freeContext(_context); }

Result<void> FrameConverter::Convert(const AVFrame& frame, Texture& texture) {
  std::span<uint8_t> pixels = texture.rawPixels();
  if (pixels.empty()) {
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
  auto source = static_cast<AVPixelFormat>(frame.format);
  _context = sws_getCachedContext(_context, frame.width, frame.height, source, width, height,
                                  static_cast<AVPixelFormat>(format), SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!_context) {
    const char* name = av_get_pix_fmt_name(source);
    return Failure{"libswscale cannot convert " + std::string(name ? name : "?") + " pictures"};
  }
  bool fullRange = frame.color_range == AVCOL_RANGE_JPEG;
  sws_setColorspaceDetails(_context, Coefficients(frame), fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                           1 << 16, 1 << 16);
  uint8_t* planes[4] = {destination, nullptr, nullptr, nullptr};
  int strides[4] = {pitch, 0, 0, 0};
  if (sws_scale(_context, frame.data, frame.linesize, 0, frame.height, planes, strides) < 0) {
    return Failure{"libswscale could not convert the picture"};
  }
  return {};
}

}  // namespace engine
