#include "engine/media/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <string>

#include "engine/render/Texture.h"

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

}  // namespace

FrameConverter::~FrameConverter() { sws_freeContext(_context); }

Result<void> FrameConverter::Convert(const AVFrame& frame, Texture& texture) {
  std::span<uint8_t> pixels = texture.rawPixels();
  if (pixels.empty()) {
    return Failure{"the texture has no pixel store"};
  }
  auto format = static_cast<AVPixelFormat>(frame.format);
  _context = sws_getCachedContext(_context, frame.width, frame.height, format, texture.width(), texture.height(),
                                  AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!_context) {
    return Failure{"libswscale cannot convert " + std::string(av_get_pix_fmt_name(format) ? av_get_pix_fmt_name(format) : "?") +
                   " pictures"};
  }
  bool fullRange = frame.color_range == AVCOL_RANGE_JPEG;
  const int* table = Coefficients(frame);
  sws_setColorspaceDetails(_context, table, fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                           1 << 16);
  uint8_t* destination[4] = {pixels.data(), nullptr, nullptr, nullptr};
  int strides[4] = {texture.width() * Texture::kBytesPerPixel, 0, 0, 0};
  sws_scale(_context, frame.data, frame.linesize, 0, frame.height, destination, strides);
  texture.Apply();
  return {};
}

}  // namespace engine
