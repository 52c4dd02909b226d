#include "engine/media/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/media/AudioOutput.h"
#include "engine/media/PacketQueue.h"

namespace engine {

namespace {
constexpr double kRingSeconds = 0.5;  // sound decoded ahead of what is heard
constexpr auto kRoomPoll = std::chrono::milliseconds(10);
}  // namespace

AudioDecoder::AudioDecoder(PacketQueue& packets, CodecContextPtr codec, AVRational timeBase, double origin,
                           AudioOutput& output, Shared shared)
    : _packets(packets),
      _codec(std::move(codec)),
      _timeBase(timeBase),
      _origin(origin),
      _output(output),
      _shared(shared),
      _ring(static_cast<size_t>(output.sampleRate() * kRingSeconds) * AudioOutput::kChannels),
      _clock(output.sampleRate(), output.bufferFrames()),
      _decoded(MakeFrame()) {
  _clock.Rebase(0, 0);
}

AudioDecoder::~AudioDecoder() { swr_free(&_resampler); }

void AudioDecoder::Run() {
  PacketItem item;
  while (_packets.Get(item)) {
    if (!Handle(item)) {
      return;
    }
  }
}

bool AudioDecoder::Handle(PacketItem& item) {
  switch (item.kind) {
    case PacketItem::Kind::Flush:
      StartSerial(item.serial, item.target);
      return true;
    case PacketItem::Kind::Packet:
      avcodec_send_packet(_codec.get(), item.packet.get());  // a damaged packet is skipped
      return ReceiveAll();
    case PacketItem::Kind::End:
      avcodec_send_packet(_codec.get(), nullptr);
      if (!ReceiveAll()) {
        return false;
      }
      avcodec_flush_buffers(_codec.get());
      _ended = true;
      return true;
  }
  return true;
}

void AudioDecoder::StartSerial(int serial, double target) {
  avcodec_flush_buffers(_codec.get());
  _serial = serial;
  _target = target;
  _output.Lock();  // the callback is not running while the ring and clock change
  _ring.Reset();
  _clock.Rebase(serial, target);
  _ended = false;
  _ringSerial = serial;
  _output.Unlock();
}

bool AudioDecoder::ReceiveAll() {
  for (;;) {
    int result = avcodec_receive_frame(_codec.get(), _decoded.get());
    if (result < 0) {
      return true;  // needs more input, drained, or a damaged frame: go on with the next packet
    }
    bool ok = Resample(*_decoded);
    av_frame_unref(_decoded.get());
    if (!ok) {
      return false;
    }
  }
}

bool AudioDecoder::Configure(const AVFrame& frame) {
  if (_resampler && frame.format == _resamplerFormat && frame.sample_rate == _resamplerRate &&
      frame.ch_layout.nb_channels == _resamplerChannels) {
    return true;
  }
  swr_free(&_resampler);
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  // FFmpeg 5.1 takes the input layout through a non-const pointer but only reads it.
  auto* input = const_cast<AVChannelLayout*>(&frame.ch_layout);
  int result = swr_alloc_set_opts2(&_resampler, &stereo, AV_SAMPLE_FMT_FLT, _output.sampleRate(), input,
                                   static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  if (result >= 0) {
    result = swr_init(_resampler);
  }
  if (result < 0) {
    Log::Warning("audio cannot be resampled: " + AvErrorText(result));
    swr_free(&_resampler);
    return false;
  }
  _resamplerFormat = frame.format;
  _resamplerRate = frame.sample_rate;
  _resamplerChannels = frame.ch_layout.nb_channels;
  return true;
}

// Converts one decoded frame and writes it, minus what lies before the seek target. False
// only when the playback is ending.
bool AudioDecoder::Resample(const AVFrame& frame) {
  if (!Configure(frame)) {
    return true;  // this frame stays silent
  }
  int capacity = swr_get_out_samples(_resampler, frame.nb_samples);
  _converted.resize(static_cast<size_t>(std::max(capacity, 0)) * AudioOutput::kChannels);
  auto* out = reinterpret_cast<uint8_t*>(_converted.data());
  int frames = swr_convert(_resampler, &out, capacity, const_cast<const uint8_t**>(frame.extended_data),
                           frame.nb_samples);
  if (frames <= 0) {
    return true;
  }
  size_t skip = 0;
  if (frame.pts != AV_NOPTS_VALUE) {
    double start = static_cast<double>(frame.pts) * av_q2d(_timeBase) - _origin;
    double early = (_target - start) * _output.sampleRate();
    skip = early > 0 ? std::min(static_cast<size_t>(early), static_cast<size_t>(frames)) : 0;
  }
  const size_t channels = AudioOutput::kChannels;
  return Write(_converted.data() + skip * channels, (static_cast<size_t>(frames) - skip) * channels);
}

bool AudioDecoder::Stale() const { return _shared.wantedSerial.load() != _serial; }

// Waits for room in the ring as the device drains it. Sound of a serial the player no longer
// wants is dropped instead (the seek's Flush marker is waiting behind it).
bool AudioDecoder::Write(const float* samples, size_t count) {
  while (count > 0) {
    if (_shared.abort) {
      return false;
    }
    if (Stale()) {
      return true;
    }
    size_t written = _ring.Write(samples, count);
    samples += written;
    count -= written;
    if (count > 0) {
      std::unique_lock lock(_roomMutex);
      _room.wait_for(lock, kRoomPoll);
    }
  }
  return true;
}

void AudioDecoder::MixInto(float* out, int frames) {
  if (!_shared.playing || _ringSerial.load() != _shared.wantedSerial.load()) {
    return;
  }
  size_t read = _ring.ReadAdd(out, static_cast<size_t>(frames) * AudioOutput::kChannels) / AudioOutput::kChannels;
  int64_t played = static_cast<int64_t>(read);
  if (read < static_cast<size_t>(frames) && _ended) {
    played = frames;  // after the end, silence is time too
  }
  if (played > 0) {
    _clock.Advance(played, std::chrono::steady_clock::now());
  }
  _room.notify_one();
}

std::optional<double> AudioDecoder::Position(int serial) const {
  return _clock.Position(serial, std::chrono::steady_clock::now());
}

}  // namespace engine
