#include "engine/media/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>

#include "engine/media/FrameQueue.h"
#include "engine/media/PacketQueue.h"

namespace engine {

VideoDecoder::VideoDecoder(PacketQueue& packets, FrameQueue& frames, CodecContextPtr codec, Stream stream,
                           Callbacks callbacks, const std::atomic<int>& newestSerial)
    : _packets(packets),
      _frames(frames),
      _codec(std::move(codec)),
      _stream(stream),
      _callbacks(std::move(callbacks)),
      _newestSerial(newestSerial),
      _decoded(MakeFrame()) {}

VideoDecoder::~VideoDecoder() = default;

void VideoDecoder::Run() {
  PacketItem item;
  while (_packets.Get(item)) {
    if (!Handle(item)) {
      return;
    }
  }
}

bool VideoDecoder::Handle(PacketItem& item) {
  if (item.kind != PacketItem::Kind::Flush && Superseded()) {
    FlushCodec();  // a seek is on its way: nothing of the old serial is wanted any more
    return true;
  }
  if (_redoing && item.kind != PacketItem::Kind::Flush) {
    return true;
  }
  switch (item.kind) {
    case PacketItem::Kind::Flush:
      StartSerial(item);
      return true;
    case PacketItem::Kind::Packet:
      Send(item.packet.get());
      return ReceiveAll();
    case PacketItem::Kind::End:
      Send(nullptr);
      if (!ReceiveAll()) {
        return false;
      }
      if (!_redoing && !Superseded() && !QueueEnd()) {
        return false;
      }
      FlushCodec();  // a drained codec takes packets again only after this
      return true;
  }
  return true;
}

// A seek to a newer serial has been asked for; its Flush marker may not have come yet.
bool VideoDecoder::Superseded() const { return _newestSerial.load() > _serial; }

// With frame threads a flush waits for the pictures in flight; after the first flush nothing
// is in flight, so later ones until the next packet are skipped.
void VideoDecoder::FlushCodec() {
  if (!_flushed) {
    avcodec_flush_buffers(_codec.get());
    _flushed = true;
  }
}

void VideoDecoder::StartSerial(const PacketItem& flush) {
  FlushCodec();
  _serial = flush.serial;
  _target = flush.target;
  _position = flush.position;
  _redoing = false;
  _firstIndex = IndexAt(flush.target);
  _nextTime = flush.position;
  _lastError = 0;
  _announced = false;
}

// A picture shown before the seek target is decoded only when a later one refers to it: the
// codec skips the others (B-frames, mostly) outright, which shortens the run-up without
// changing a single pixel of the target or of what follows it.
void VideoDecoder::Send(const AVPacket* packet) {
  _flushed = false;
  bool runUp = packet && packet->pts != AV_NOPTS_VALUE && IndexAt(TimeOf(packet->pts)) < _firstIndex;
  _codec->skip_frame = runUp ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
  int result = avcodec_send_packet(_codec.get(), packet);
  if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
    _lastError = result;  // a damaged packet: skip it and go on with the next
  }
}

bool VideoDecoder::ReceiveAll() {
  for (;;) {
    int result = avcodec_receive_frame(_codec.get(), _decoded.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
      return true;
    }
    if (result < 0) {
      _lastError = result;
      return true;
    }
    if (Superseded()) {
      av_frame_unref(_decoded.get());
      return true;  // the rest is dropped by the flush that follows
    }
    FramePtr frame = MakeFrame();
    av_frame_move_ref(frame.get(), _decoded.get());
    if (!Queue(std::move(frame))) {
      return false;
    }
    if (_redoing) {
      return true;
    }
  }
}

double VideoDecoder::TimeOf(int64_t timestamp) const {
  return static_cast<double>(timestamp) * av_q2d(_stream.timeBase) - _stream.origin;
}

int64_t VideoDecoder::IndexAt(double seconds) const { return std::llround(seconds * _stream.frameRate); }

bool VideoDecoder::Queue(FramePtr frame) {
  int64_t timestamp = frame->best_effort_timestamp;
  double time = timestamp == AV_NOPTS_VALUE ? _nextTime : TimeOf(timestamp);
  _nextTime = time + 1.0 / _stream.frameRate;
  int64_t index = IndexAt(time);
  if (index < _firstIndex) {
    return true;  // the run-up from the keyframe to the seek target
  }
  if (!_announced && index > _firstIndex && _position > 0) {
    _redoing = true;
    _callbacks.seekEarlier(_serial, _target, _position);
    return true;
  }
  return Pushed(_frames.Push(DecodedFrame{std::move(frame), _serial, time, index, false, 0}));
}

bool VideoDecoder::QueueEnd() {
  return Pushed(_frames.Push(DecodedFrame{nullptr, _serial, _nextTime, 0, true, _lastError}));
}

bool VideoDecoder::Pushed(bool ok) {
  if (ok && !_announced) {
    _announced = true;
    _callbacks.announce(_serial);
  }
  return ok;
}

}  // namespace engine
