// The engine's media input on any bytes: the bytes as a file, opened and probed through
// MediaInput as a playback opens it, then its packets read, its video decoded and the first
// pictures converted into a texture, as the playback threads do (here on one thread, with one
// decoding thread, so a run is repeatable). Nothing may crash, and every refusal carries a
// message; limits keep one input short (packets, pictures).

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "FuzzSupport.h"
#include "engine/media/FfmpegSupport.h"
#include "engine/media/FrameConverter.h"
#include "engine/media/MediaInput.h"
#include "engine/media/MediaLocation.h"
#include "engine/render/Texture.h"

namespace {

using fuzz_support::Check;

constexpr int kMaxPackets = 256;
constexpr int kMaxPictures = 8;

// Decodes what `codec` gives back for one packet (null: drain) and converts the pictures.
void ReceivePictures(AVCodecContext& codec, engine::FrameConverter& converter, engine::Texture& texture,
                     int& pictures) {
  engine::FramePtr frame = engine::MakeFrame();
  while (pictures < kMaxPictures && avcodec_receive_frame(&codec, frame.get()) == 0) {
    ++pictures;
    (void)converter.Convert(*frame, texture);  // a picture libswscale refuses is a message, not a crash
    av_frame_unref(frame.get());
  }
}

void DecodeVideo(engine::MediaInput& input) {
  auto codec = input.OpenDecoder(input.videoStream(), 1);
  if (!codec.ok()) {
    Check(!codec.error().empty(), "a decoder refusal says why");
    return;
  }
  std::shared_ptr<engine::Texture> texture = engine::Texture::Create(32, 24);
  Check(texture != nullptr, "a small texture can be made");
  engine::FrameConverter converter;
  engine::PacketPtr packet = engine::MakePacket();
  int pictures = 0;
  for (int read = 0; read < kMaxPackets && pictures < kMaxPictures && input.ReadPacket(packet.get()) == 0; ++read) {
    if (packet->stream_index == input.videoStream() && avcodec_send_packet(codec.value().get(), packet.get()) == 0) {
      ReceivePictures(*codec.value(), converter, *texture, pictures);
    }
    av_packet_unref(packet.get());
  }
  avcodec_send_packet(codec.value().get(), nullptr);
  ReceivePictures(*codec.value(), converter, *texture, pictures);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz_support::EmptyScratch() / "input.mp4";
  fuzz_support::WriteFileOrDie(file, fuzz_support::AsText(data, size));
  auto opened = engine::MediaInput::Open(engine::MediaLocation::ForFile(file.string()), {});
  if (!opened.ok()) {
    Check(opened.error().starts_with("Cannot "), "a refusal is a message: " + opened.error());
    return 0;
  }
  engine::MediaInput& input = *opened.value();
  const engine::MediaInfo& info = input.info();
  Check(info.width > 0 && info.height > 0, "an opened input has a picture size");
  Check(info.frameRate > 0, "an opened input has a frame rate");
  DecodeVideo(input);
  (void)input.SeekBefore(0);  // back to the start, as a replay does; may fail, must not crash
  return 0;
}
