#include "engine/media/PlaybackSession.h"

#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
}

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/media/AudioDecoder.h"
#include "engine/media/AudioOutput.h"
#include "engine/media/MediaInput.h"
#include "engine/media/VideoDecoder.h"

namespace engine {

namespace {
constexpr size_t kFramesAhead = 4;                  // decoded pictures waiting to be shown
constexpr size_t kEnoughPackets = 64;               // per queue
constexpr size_t kEnoughBytes = 4u << 20;           // per queue
constexpr size_t kMostBytes = 32u << 20;            // both queues together, whatever else holds
// How often a demuxer with full queues looks for room. A full queue holds well over a second
// of its stream (64 packets: 2 s of 30 fps video, 1.4 s of AAC; 4 MiB: 0.6 s even at 50 Mbit/s),
// so 50 ms refills it in time, a few packets a wake-up; at 10 ms the thread woke 100 times a
// second to read one packet each time. A seek or the end of the session wakes it at once.
constexpr auto kRoomPoll = std::chrono::milliseconds(50);
constexpr double kRedoStepSeconds = 0.5;            // first step back when a seek is redone
}  // namespace

PlaybackSession::PlaybackSession(Options options, Sink sink)
    : _options(std::move(options)),
      _sink(std::move(sink)),
      _videoPackets(kEnoughPackets, kEnoughBytes),
      _audioPackets(kEnoughPackets, kEnoughBytes),
      _frames(kFramesAhead) {}

PlaybackSession::~PlaybackSession() {
  Stop();
  if (_demuxThread.joinable()) {
    _demuxThread.join();
  }
}

void PlaybackSession::Stop() {
  {
    std::lock_guard lock(_seekMutex);  // a demux thread about to wait sees the flag
    _abort = true;
  }
  _videoPackets.Abort();
  _audioPackets.Abort();
  _frames.Abort();
  _wake.notify_all();
}

void PlaybackSession::Start() {
  _demuxThread = std::thread([this] { DemuxMain(); });
}

void PlaybackSession::Seek(double seconds, int serial) {
  _serial = serial;
  _frames.Clear(serial);
  {
    std::lock_guard lock(_seekMutex);
    _seek = SeekRequest{seconds, seconds, serial};
  }
  _wake.notify_all();
}

std::optional<double> PlaybackSession::AudioPosition(int serial) const {
  AudioDecoder* voice = _audioVoice.load();
  return voice ? voice->Position(serial) : std::nullopt;
}

void PlaybackSession::Report(SessionEvent event) {
  if (!_abort) {
    _sink(std::move(event));
  }
}

void PlaybackSession::DemuxMain() {
  _output = _options.output;
  auto opened = MediaInput::Open(_options.location, {&_abort, _output != nullptr, &_firstFrames});
  if (!opened) {
    Report({SessionEvent::Kind::Error, {}, false, 0, opened.error()});
    return;
  }
  _input = std::move(opened).value();
  if (auto started = StartDecoders(); !started) {
    Report({SessionEvent::Kind::Error, {}, false, 0, started.error()});
    return;
  }
  ReadLoop();
  StopDecoders();
}

namespace {
// Decoder threads: one per core the process may run on (av_cpu_count follows the CPU affinity
// mask; std::thread::hardware_concurrency counts every core of the machine), at most 8. Every
// thread holds a frame in flight (1.4 MiB at 720p, 3.1 at 1080p) and a decoding context of its
// own, which a seek has to decode through again; threads beyond the cores add memory and no
// speed. 8 decode 1080p H.264 in real time with room to spare and keep a seek's decode-forward
// short.
int VideoDecoderThreads() { return std::clamp(av_cpu_count(), 1, 8); }
}  // namespace

Result<void> PlaybackSession::StartDecoders() {
  auto codec = _input->OpenDecoder(_input->videoStream(), VideoDecoderThreads());
  if (!codec) {
    return Failure{codec.error()};
  }
  const AVStream* stream = _input->stream(_input->videoStream());
  VideoDecoder::Stream timing{stream->time_base, _input->origin(), _input->info().frameRate};
  VideoDecoder::Callbacks callbacks{
      [this](int serial) {
        _firstFrames = true;
        Report({SessionEvent::Kind::FramesReady, {}, false, serial, {}});
      },
      [this](int serial, double target, double position) { SeekEarlier(serial, target, position); }};
  _video = std::make_unique<VideoDecoder>(_videoPackets, _frames, std::move(codec).value(), timing,
                                          std::move(callbacks), _serial);
  if (_output && _input->audioStream() >= 0) {
    StartAudio(*_output);
  }
  Report({SessionEvent::Kind::Opened, _input->info(), _audio != nullptr, 0, {}});
  _videoThread = std::thread([this] { _video->Run(); });
  if (_audio) {
    _audioThread = std::thread([this] {
      _audio->Run();
      AudioOutput::EndThread();
    });
  }
  return {};
}

void PlaybackSession::StartAudio(AudioOutput& output) {
  auto codec = _input->OpenDecoder(_input->audioStream(), 1);
  if (!codec) {
    Log::Warning(codec.error() + "; playing without sound");
    return;
  }
  const AVStream* stream = _input->stream(_input->audioStream());
  _audio = std::make_unique<AudioDecoder>(_audioPackets, std::move(codec).value(), stream->time_base,
                                          _input->origin(), output,
                                          AudioDecoder::Shared{_abort, _playing, _serial});
  output.Attach(_audio.get());
  _audioVoice = _audio.get();
}

// Joins the decoders in the reverse order of their start; the queues are aborted by now.
void PlaybackSession::StopDecoders() {
  if (_audioThread.joinable()) {
    _audioThread.join();
  }
  if (_audio) {
    _output->Detach(_audio.get());
  }
  if (_videoThread.joinable()) {
    _videoThread.join();
  }
}

void PlaybackSession::ReadLoop() {
  PacketPtr packet = MakePacket();
  bool endOfStream = false;
  while (!_abort) {
    if (auto request = TakeSeek()) {
      DoSeek(*request);
      endOfStream = false;
      continue;
    }
    if (endOfStream || QueuesFull()) {
      WaitForWork(endOfStream);
      continue;
    }
    int result = _input->ReadPacket(packet.get());
    if (result < 0) {
      if (!_abort) {
        ReachedEnd(result);
      }
      endOfStream = true;
      continue;
    }
    Route(packet);
  }
}

// Hands the packet to its stream's queue (and `packet` becomes a new empty one), or drops it.
bool PlaybackSession::Route(PacketPtr& packet) {
  PacketQueue* queue = packet->stream_index == _input->videoStream()                 ? &_videoPackets
                       : (_audio && packet->stream_index == _input->audioStream()) ? &_audioPackets
                                                                                   : nullptr;
  if (!queue) {
    av_packet_unref(packet.get());
    return false;
  }
  queue->Put(std::move(packet));
  packet = MakePacket();
  return true;
}

// The source has nothing more: what is queued plays out. A network source that failed (rather
// than ended) also reports the error.
void PlaybackSession::ReachedEnd(int result) {
  if (result != AVERROR_EOF) {
    std::string reason = _input->InterruptReason();
    std::string message = "Cannot read " + _options.location.display + ": " + (reason.empty() ? AvErrorText(result) : reason);
    if (_options.location.network) {
      Report({SessionEvent::Kind::Error, {}, false, 0, message});
    } else {
      Log::Warning(message);
    }
  }
  _videoPackets.PutEnd();
  _audioPackets.PutEnd();
}

std::optional<PlaybackSession::SeekRequest> PlaybackSession::TakeSeek() {
  std::lock_guard lock(_seekMutex);
  return std::exchange(_seek, std::nullopt);
}

void PlaybackSession::DoSeek(const SeekRequest& request) {
  int result = _input->SeekBefore(request.position);
  if (result < 0) {
    Log::Warning("Cannot seek in " + _options.location.display + ": " + AvErrorText(result));
  }
  _videoPackets.Flush(request.serial, request.target, request.position);
  _audioPackets.Flush(request.serial, request.target, request.position);
}

// Redoes a seek that landed on a keyframe shown after its target, from twice as far back
// (at least half a second, at most the start). A newer seek makes it needless.
void PlaybackSession::SeekEarlier(int serial, double target, double position) {
  double back = std::max(kRedoStepSeconds, 2 * (target - position));
  {
    std::lock_guard lock(_seekMutex);
    if (serial != _serial || _seek) {
      return;
    }
    _seek = SeekRequest{target, std::max(0.0, target - back), serial};
  }
  _wake.notify_all();
}

bool PlaybackSession::QueuesFull() const {
  if (_videoPackets.bytes() + _audioPackets.bytes() >= kMostBytes) {
    return true;
  }
  return _videoPackets.full() && (!_audio || _audioPackets.full());
}

// At the end of the stream only a seek or the end of the session wakes the thread; with full
// queues it looks again every kRoomPoll as the decoders take packets.
void PlaybackSession::WaitForWork(bool endOfStream) {
  std::unique_lock lock(_seekMutex);
  auto woken = [&] { return _abort || _seek.has_value(); };
  if (endOfStream) {
    _wake.wait(lock, woken);
  } else {
    _wake.wait_for(lock, kRoomPoll, woken);
  }
}

}  // namespace engine
