#pragma once
// AudioDecoder: the body of a playback's audio decoder thread and the playback's voice on the
// audio device. It decodes packets from its PacketQueue, resamples them with libswresample to
// 32-bit float stereo at the device's rate and writes them into an AudioRing; the device
// callback (MixInto) reads the ring and advances the AudioClock.
//
// Serials: the callback plays only sound of the serial the player wants (a seek makes older
// sound silent at once). At a Flush marker the decoder empties the ring and rebases the clock
// on the seek target while the device is locked, then drops the sound before the target.
// After the End marker, once the ring runs dry, silence counts as played time, so the clock
// keeps going when the sound is shorter than the picture.
//
// Internal to engine/media. Run() on the decoder thread, MixInto() on the device thread,
// Position() on any thread.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/Result.h"
#include "engine/media/AudioClock.h"
#include "engine/media/AudioRing.h"
#include "engine/media/AudioSource.h"
#include "engine/media/FfmpegSupport.h"

extern "C" {
#include <libavutil/rational.h>
}

struct SwrContext;

namespace engine {

class AudioOutput;
class PacketQueue;
struct PacketItem;

class AudioDecoder : public AudioSource {
 public:
  struct Shared {
    const std::atomic<bool>& abort;       // the playback is ending
    const std::atomic<bool>& playing;     // false: the callback plays silence and the clock stops
    const std::atomic<int>& wantedSerial; // the serial the player shows
  };
  AudioDecoder(PacketQueue& packets, CodecContextPtr codec, AVRational timeBase, double origin,
               AudioOutput& output, Shared shared);
  ~AudioDecoder() override;

  // Decodes until the queue is aborted.
  void Run();
  // Device thread only.
  void MixInto(float* out, int frames) override;
  // Any thread. Seconds of sound heard, for the player's `serial`.
  std::optional<double> Position(int serial) const;

 private:
  bool Handle(PacketItem& item);
  void StartSerial(int serial, double target);
  bool ReceiveAll();
  bool Resample(const AVFrame& frame);
  bool Configure(const AVFrame& frame);
  bool Write(const float* samples, size_t count);
  bool Stale() const;

  PacketQueue& _packets;
  CodecContextPtr _codec;
  AVRational _timeBase;
  double _origin;
  AudioOutput& _output;
  Shared _shared;
  AudioRing _ring;
  AudioClock _clock;
  FramePtr _decoded;
  SwrContext* _resampler = nullptr;
  int _resamplerFormat = -1;     // input sample format, rate and channels it was set up for
  int _resamplerRate = 0;
  int _resamplerChannels = 0;
  std::vector<float> _converted;
  int _serial = 0;
  double _target = 0;            // seconds: sound before it is dropped
  std::atomic<int> _ringSerial{0};  // serial of the sound in the ring
  std::atomic<bool> _ended{false};  // the End marker came and everything is in the ring
  std::mutex _roomMutex;            // pairs with _room; no data is guarded
  std::condition_variable _room;
};

}  // namespace engine
