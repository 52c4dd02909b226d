#include "engine/media/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>

#include "engine/media/FrameQueue.h"
#include "engine/media/PacketQueue.h"

namespace engine {

VideoDecoder::VideoDecoder(PacketQueue& packets, FrameQueue& frames, CodecContextPtr codec, Stream stream,
                           Callbacks callbacks)
    : _packets(packets),
      _frames(frames),
      _codec(std::move(codec)),
      _stream(stream),
      _callbacks(std::move(callbacks)),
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
      if (!_redoing && !QueueEnd()) {
        return false;
      }
      avcodec_flush_buffers(_codec.get());  // a drained codec takes packets again only after this
      return true;
  }
  return true;
}

void VideoDecoder::StartSerial(const PacketItem& flush) {
  avcodec_flush_buffers(_codec.get());
  _serial = flush.serial;
  _target = flush.target;
  _position = flush.position;
  _redoing = false;
  _firstIndex = std::llround(flush.target * _stream.frameRate);
  _nextTime = flush.position;
  _lastError = 0;
  _announced = false;
}

void VideoDecoder::Send(const AVPacket* packet) {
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

bool VideoDecoder::Queue(FramePtr frame) {
  int64_t timestamp = frame->best_effort_timestamp;
  double time = timestamp == AV_NOPTS_VALUE
                    ? _nextTime
                    : static_cast<double>(timestamp) * av_q2d(_stream.timeBase) - _stream.origin;
  _nextTime = time + 1.0 / _stream.frameRate;
  int64_t index = std::llround(time * _stream.frameRate);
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
