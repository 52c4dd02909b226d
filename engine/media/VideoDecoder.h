#pragma once
// VideoDecoder: the body of a playback's video decoder thread. It takes packets from its
// PacketQueue, decodes them with libavcodec (which runs its own threads) and pushes the
// pictures, in their native format and in presentation order, into the FrameQueue. After a
// Flush marker it forgets what the codec holds, takes the marker's serial and drops the frames
// before the seek target, so the first frame it pushes is the target itself. When the first
// frame after a seek lies beyond the target (the keyframe the demuxer found is shown after
// the target, as with B-frames that follow it in decoding order), the target cannot be
// decoded from there: the decoder asks for the seek again from further back and ignores
// everything until it comes. At an End marker it drains the codec and pushes an end marker.
//
// During a seek's run-up the codec skips the pictures that no other picture refers to.
//
// A seek reaches the decoder twice: at once through the newest serial asked for, and later as
// the Flush marker, once the demuxer has moved. In between it decodes nothing: it drops what
// the codec still gives, skips the packets of the old serial unread, and flushes the codec
// right away, so that the codec's threads have settled by the time the Flush and the first
// packets of the seek arrive.
//
// Internal to engine/media. Run() on the decoder thread; nothing else is called meanwhile.

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/media/FfmpegSupport.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace engine {

class PacketQueue;
class FrameQueue;
struct PacketItem;

class VideoDecoder {
 public:
  struct Stream {
    AVRational timeBase;  // of the packets' timestamps
    double origin;        // seconds of the first timestamp
    double frameRate;     // frames per second
  };
  struct Callbacks {
    // After the first item of each serial is queued (the first frame of a playback or of a
    // seek, or an end marker).
    std::function<void(int serial)> announce;
    // The seek of `serial` to `target` from `position` seconds missed its target.
    std::function<void(int serial, double target, double position)> seekEarlier;
  };
  // The callbacks run on the decoder thread. `newestSerial` is the newest serial asked for (by
  // a seek on another thread); it outlives the decoder.
  VideoDecoder(PacketQueue& packets, FrameQueue& frames, CodecContextPtr codec, Stream stream, Callbacks callbacks,
               const std::atomic<int>& newestSerial);
  ~VideoDecoder();

  // Decodes until the queues are aborted.
  void Run();

 private:
  bool Handle(PacketItem& item);
  bool Superseded() const;
  void FlushCodec();
  void StartSerial(const PacketItem& flush);
  void Send(const AVPacket* packet);
  double TimeOf(int64_t timestamp) const;  // seconds since the start of the video
  int64_t IndexAt(double seconds) const;   // frame number
  bool ReceiveAll();
  bool Queue(FramePtr frame);
  bool QueueEnd();
  bool Pushed(bool ok);

  PacketQueue& _packets;
  FrameQueue& _frames;
  CodecContextPtr _codec;
  Stream _stream;
  Callbacks _callbacks;
  const std::atomic<int>& _newestSerial;
  FramePtr _decoded;
  int _serial = 0;
  int64_t _firstIndex = 0;   // frames before this one are the seek's run-up
  double _target = 0;        // seconds: the seek's target
  double _position = 0;      // seconds: where the demuxer went back to for it
  bool _redoing = false;     // the seek is being redone: ignore everything until its Flush
  double _nextTime = 0;      // seconds, for frames without a timestamp
  int _lastError = 0;
  bool _announced = false;   // an item of _serial was queued
  bool _flushed = true;      // the codec holds nothing: no packet sent since its last flush
};

}  // namespace engine
