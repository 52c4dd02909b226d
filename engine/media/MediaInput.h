#pragma once
// MediaInput: an opened video source (FFmpeg's demuxer): its streams, what probing told, the
// packets in file order, and seeking. Opening blocks (probing reads the start of the source;
// over the network it waits for the server) and honours an abort flag that another thread may
// raise, so a playback that is stopped never waits out a slow server.
//
// Hostile sources: a local path is opened without blocking first and refused unless it is a
// regular file (a FIFO's open would wait for a writer for ever), and FFmpeg then reads that very
// file. A network source is bounded three ways, each ending with a clear reason: every read by
// http_timeout seconds (FFmpeg's rw_timeout); the preparation (until `prepared` is raised, when
// the first picture is decoded) by http_timeout seconds in all; and the rate, which must reach
// kMinimumBytesPerSecond over every http_timeout seconds spent waiting for the server. An https
// source that the server redirects to plain http is refused before its media is read.
//
// Internal to engine/media. One thread at a time (the demux thread of a playback, or the
// caller of VideoClip::Open).

#include <atomic>
#include <memory>
#include <string>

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
    // Raised (by any thread) once the first picture is decoded: the preparing deadline of a
    // network source ends. nullptr: it ends when Open returns.
    const std::atomic<bool>* prepared = nullptr;
  };

  // Bytes per second a network source must at least deliver while it is waited for.
  static constexpr double kMinimumBytesPerSecond = 4096;

  struct Watch;  // internal: what the interrupt callback of the format context looks at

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
  // Why the last blocking step was cut short by a limit of this class ("no picture within
  // 30 s", ...); empty after an abort, a plain error or none.
  std::string InterruptReason() const;
  // Moves to the video keyframe at or before `seconds`; 0 or FFmpeg's error code.
  int SeekBefore(double seconds);
  // A decoder for stream `index`, opened; `threads` 0 lets libavcodec choose.
  Result<CodecContextPtr> OpenDecoder(int index, int threads) const;

 private:
  MediaInput(MediaLocation location, AVFormatContext* format, std::unique_ptr<Watch> watch);
  Result<void> Probe(bool wantAudio);
  Result<void> FindVideo();
  void FindAudio();
  void FillInfo();

  MediaLocation _location;
  AVFormatContext* _format;
  std::unique_ptr<Watch> _watch;
  int _videoStream = -1;
  int _audioStream = -1;
  double _origin = 0;
  MediaInfo _info;
};

}  // namespace engine
