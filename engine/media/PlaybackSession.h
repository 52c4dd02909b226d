#pragma once
// PlaybackSession: the worker side of one playback, a pipeline of small bounded pieces.
//
//   demux thread   opens and probes the source, then reads packets into the video and audio
//                  PacketQueues (waiting while both hold enough) and carries out seeks
//   video thread   VideoDecoder: packets -> FrameQueue (about four pictures)
//   audio thread   AudioDecoder: packets -> AudioRing -> the audio device callback
//
// The demux thread starts the decoder threads once the source is open and joins them, in
// reverse order, before it ends; the destructor raises the abort flag (which also interrupts
// a blocking open or read), aborts every queue so that every waiter wakes, and joins the demux
// thread. Nothing of a session runs after its destructor returns.
//
// A seek bumps the serial: the frame queue refuses pictures of older serials from then on, the
// video decoder stops decoding the old position as soon as it sees the new serial, and the
// demux thread flushes both packet queues with the new serial and the seek target; items of
// older serials are dropped where they are found.
//
// Events (opened, the first frames of a serial, errors) go to the sink on worker threads.
// Methods are for the main thread unless marked otherwise.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/Result.h"
#include "engine/media/FrameQueue.h"
#include "engine/media/MediaInfo.h"
#include "engine/media/MediaLocation.h"
#include "engine/media/PacketQueue.h"

namespace engine {

class MediaInput;
class VideoDecoder;
class AudioDecoder;
class AudioOutput;

struct SessionEvent {
  enum class Kind { Opened, FramesReady, Error };
  Kind kind = Kind::Opened;
  MediaInfo info;          // Opened
  bool audioClock = false; // Opened: the sound plays on the device and paces the video
  int serial = 0;          // FramesReady
  std::string message;     // Error: FFmpeg's text with what failed
};

class PlaybackSession {
 public:
  // Called on worker threads.
  using Sink = std::function<void(SessionEvent)>;

  struct Options {
    MediaLocation location;
    AudioOutput* output = nullptr;  // where the sound plays; nullptr: no sound
  };

  PlaybackSession(Options options, Sink sink);
  // Stops every thread of the session and waits for them.
  ~PlaybackSession();
  // Tells every thread to end, without waiting: they stop decoding and playing sound at once
  // and end by themselves (the destructor, on any thread, then only waits). Idempotent.
  void Stop();
  PlaybackSession(const PlaybackSession&) = delete;
  PlaybackSession& operator=(const PlaybackSession&) = delete;

  // Starts the demux thread, which opens the source.
  void Start();

  // Any thread. The decoded pictures.
  FrameQueue& frames() { return _frames; }
  // Seeks to `seconds` under `serial` (greater than every earlier one).
  void Seek(double seconds, int serial);
  // Any thread. Lets the sound play (true) or holds it (false).
  void SetPlaying(bool playing) { _playing = playing; }
  // Any thread. Seconds of sound heard under `serial`; nothing without sound or before the
  // sound of that serial is heard.
  std::optional<double> AudioPosition(int serial) const;

 private:
  struct SeekRequest {
    double target;    // seconds
    double position;  // seconds to seek back to: the target, or earlier when redone
    int serial;
  };

  void DemuxMain();
  Result<void> StartDecoders();
  void StartAudio(AudioOutput& output);
  void StopDecoders();
  void ReadLoop();
  bool Route(PacketPtr& packet);
  void ReachedEnd(int result);
  std::optional<SeekRequest> TakeSeek();
  void SeekEarlier(int serial, double target, double position);
  void DoSeek(const SeekRequest& request);
  bool QueuesFull() const;
  void WaitForWork(bool endOfStream);
  void Report(SessionEvent event);

  Options _options;
  Sink _sink;
  std::atomic<bool> _abort{false};
  std::atomic<bool> _firstFrames{false};  // the first pictures are decoded: preparation is over
  std::atomic<bool> _playing{false};
  std::atomic<int> _serial{0};  // the newest serial asked for
  PacketQueue _videoPackets;
  PacketQueue _audioPackets;
  FrameQueue _frames;

  // Demux thread only (made after opening; destroyed after the threads are joined).
  std::unique_ptr<MediaInput> _input;
  std::unique_ptr<VideoDecoder> _video;
  std::unique_ptr<AudioDecoder> _audio;
  AudioOutput* _output = nullptr;
  std::thread _videoThread;
  std::thread _audioThread;

  std::atomic<AudioDecoder*> _audioVoice{nullptr};  // _audio, published for AudioPosition
  std::thread _demuxThread;

  std::mutex _seekMutex;  // guards _seek
  std::condition_variable _wake;
  std::optional<SeekRequest> _seek;
};

}  // namespace engine
