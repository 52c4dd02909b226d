#pragma once
// MediaInput: an opened video source (FFmpeg's demuxer): its streams, what probing told, the
// packets in file order, and seeking. Opening blocks (probing reads the start of the source;
// over the network it waits for the server) and honours an abort flag that another thread may
// raise, so a playback that is stopped never waits out a slow server.
//
// Internal to engine/media. One thread at a time (the demux thread of a playback, or the
// caller of VideoClip::Open).

#include <atomic>
#include <memory>

#include "engine/core/Result.h"
#include "engine/media/FfmpegSupport.h"
#include "engine/media/MediaInfo.h"
#include "engine/media/MediaLocation.h"

struct AVFormatContext;
struct AVStream;

namespace engine {

class MediaInput {
 public:
  struct Options {
    const std::atomic<bool>* abort = nullptr;  // raised: every blocking step gives up
    bool wantAudio = true;                     // false: the audio stream is ignored
  };

  // Opens and probes `location`; fails with FFmpeg's message ("Cannot open <source>: ...").
  static Result<std::unique_ptr<MediaInput>> Open(const MediaLocation& location, Options options);
  ~MediaInput();
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;

  const MediaLocation& location() const { return _location; }
  const MediaInfo& info() const { return _info; }
  int videoStream() const { return _videoStream; }
  int audioStream() const { return _audioStream; }  // -1 without audio
  AVStream* stream(int index) const;
  // Seconds of the video stream's first timestamp: frame times count from it.
  double origin() const { return _origin; }

  // The next packet in file order (av_read_frame's result: 0, AVERROR_EOF or an error).
  int ReadPacket(AVPacket* packet);
  // Moves to the video keyframe at or before `seconds`; 0 or FFmpeg's error code.
  int SeekBefore(double seconds);
  // A decoder for stream `index`, opened; `threads` 0 lets libavcodec choose.
  Result<CodecContextPtr> OpenDecoder(int index, int threads) const;

 private:
  MediaInput(MediaLocation location, AVFormatContext* format);
  Result<void> Probe(bool wantAudio);
  Result<void> FindVideo();
  void FindAudio();
  void FillInfo();

  MediaLocation _location;
  AVFormatContext* _format;
  int _videoStream = -1;
  int _audioStream = -1;
  double _origin = 0;
  MediaInfo _info;
};

}  // namespace engine
