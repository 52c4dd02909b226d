#pragma once
// Small FFmpeg helpers shared by the media layer: error texts and the log hook. Internal to
// engine/media. Any thread.

#include <memory>
#include <string>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace engine {

// Owners for FFmpeg objects.
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const;
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const;
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const;
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// A new empty frame / packet (FFmpeg aborts the process when it cannot allocate one).
FramePtr MakeFrame();
PacketPtr MakePacket();

// FFmpeg's text for an error code (av_strerror), e.g. "No such file or directory".
std::string AvErrorText(int code);

// Routes FFmpeg's own log lines of error level and worse into the engine's log as warnings
// ("FFmpeg: ..."), and quiets the rest. Done once per process; later calls do nothing.
void InstallFfmpegLog();

// The text of the last such line FFmpeg wrote on the calling thread since the last call (empty
// when none), without its "[component @ address]" prefix. FFmpeg often says why in its log
// ("Peer certificate failed verification") and returns only a general code ("Input/output
// error"); messages add this reason.
std::string TakeFfmpegReason();

}  // namespace engine
