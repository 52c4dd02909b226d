#include "engine/media/VideoPlayer.h"

extern "C" {
#include <libavutil/error.h>
}

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/media/AudioOutput.h"
#include "engine/media/FfmpegSupport.h"
#include "engine/media/FrameConverter.h"
#include "engine/media/PlaybackSession.h"
#include "engine/media/VideoClip.h"
#include "engine/media/VideoTexture.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Seconds of slack when comparing a frame's time with the clock, so that a clock stepped by
// 1/30 s thirty times counts as having reached frame 30.
constexpr double kTimeSlack = 1e-4;
// Longest wait of the main thread for the decoder on a manual clock (real seconds).
constexpr auto kManualWaitLimit = std::chrono::seconds(5);

const MediaInfo kNoInfo{};

// An ended playback leaves tens of megabytes of packets, pictures and codec state freed in the
// heaps of its threads, which glibc keeps for reuse; the next playback's threads draw on other
// heaps and other sizes, so over a run of episodes the process grows by some ten megabytes it
// does not use (bench/soak). Handing the free pages back once per ended playback keeps it at its
// working size. It takes 1 to 20 ms, so it runs on the thread pool, not in the main thread's
// frame of the episode change.
// Under a sanitizer the heap is the sanitizer's, not glibc's: there is nothing to hand back, and
// glibc's trim walking its own idle arenas beside the sanitizer's allocator crashed a soak run.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVIK_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOVIK_SANITIZED_HEAP 1
#endif
#endif

void ReturnFreedMemory() {
#if defined(__GLIBC__) && !defined(TOVIK_SANITIZED_HEAP)
  ThreadPool::Shared().Submit([] { malloc_trim(0); });
#endif
}

Result<MediaLocation> LocationOf(VideoSource source, const VideoClip* clip, const std::string& url) {
  if (source == VideoSource::Url) {
    return MediaLocation::Parse(url);
  }
  if (!clip) {
    return Failure{"Cannot open the video: no clip is set"};
  }
  return MediaLocation::ForFile(clip->filePath().string());
}

}  // namespace

struct VideoPlayer::Link {
  VideoPlayer* player;
};

VideoPlayer::VideoPlayer() : _link(std::make_shared<Link>(Link{this})), _converter(std::make_unique<FrameConverter>()) {}

VideoPlayer::VideoPlayer(const VideoPlayer& other)
    : Behaviour(other),
      _source(other._source),
      _clip(other._clip),
      _url(other._url),
      _looping(other._looping),
      _link(std::make_shared<Link>(Link{this})),
      _converter(std::make_unique<FrameConverter>()) {
  playOnAwake = other.playOnAwake;
  waitForFirstFrame = other.waitForFirstFrame;
  sendFrameReadyEvents = other.sendFrameReadyEvents;
  audioOutputMode = other.audioOutputMode;
  renderMode = other.renderMode;
  targetTexture = other.targetTexture;
  targetMaterialRenderer = other.targetMaterialRenderer;
  targetMaterialProperty = other.targetMaterialProperty;
}

VideoPlayer::~VideoPlayer() {
  _session.reset();
  SetState(State::Idle);
}

// ---- source ----

void VideoPlayer::SetSource(VideoSource source) {
  if (source != _source) {
    EndPlayback();
    _source = source;
  }
}

void VideoPlayer::SetClip(std::shared_ptr<VideoClip> clip) {
  if (clip != _clip || _source != VideoSource::VideoClip) {
    EndPlayback();
    _clip = std::move(clip);
    _source = VideoSource::VideoClip;
  }
}

void VideoPlayer::SetUrl(std::string url) {
  if (url != _url || _source != VideoSource::Url) {
    EndPlayback();
    _url = std::move(url);
    _source = VideoSource::Url;
  }
}

bool VideoPlayer::HasSource() const { return _source == VideoSource::VideoClip ? _clip != nullptr : !_url.empty(); }

const MediaInfo& VideoPlayer::Info() const {
  if (_hasInfo) {
    return _info;
  }
  return _source == VideoSource::VideoClip && _clip ? _clip->info() : kNoInfo;
}

// ---- control ----

void VideoPlayer::Prepare() {
  EndPlayback();
  _presentedFrames = 0;
  _droppedFrames = 0;
  Result<MediaLocation> location = LocationOf(_source, _clip.get(), _url);
  if (!location) {
    Fail(location.error(), true);
    return;
  }
  _display = location.value().display;
  // The device is opened here, on the main thread, the first time (SDL starts its subsystems
  // from the main thread).
  bool withSound = audioOutputMode == VideoAudioOutputMode::Direct && !paceByEngineClock();
  AudioOutput* output = withSound ? AudioOutput::Shared() : nullptr;
  PlaybackSession::Options options{location.value(), output};
  _session = std::make_unique<PlaybackSession>(std::move(options), SessionSink());
  _silent = !withSound;
  SetState(State::Preparing);
  _session->Start();
}

// What the worker threads call: it posts each event to the main thread, where it reaches this
// player only while the player lives and still runs the same playback.
std::function<void(SessionEvent)> VideoPlayer::SessionSink() {
  EventQueue* events = &Runtime::Current().Events();
  std::weak_ptr<Link> link = _link;
  uint64_t generation = _generation;
  return [events, link, generation](SessionEvent event) {
    events->Post([link, generation, event = std::move(event)] {
      auto alive = link.lock();
      if (alive && alive->player->_generation == generation) {
        alive->player->OnSessionEvent(event);
      }
    });
  };
}

void VideoPlayer::Play() {
  if (_state == State::Idle || _state == State::Failed) {
    Prepare();
  }
  if (_state == State::Preparing) {
    if (!_playRequested) {
      _playRequested = true;
      _playRequestedAt = Time::time();
    }
    return;
  }
  if (_state != State::Prepared || _playing) {
    return;
  }
  if (_ended) {
    Seek(0, false);
  }
  StartPlaying();
  Post([this] { started.Emit(*this); });
}

void VideoPlayer::Pause() {
  _playRequested = false;
  if (_playing) {
    _playing = false;
    _session->SetPlaying(false);
  }
}

void VideoPlayer::Stop() { EndPlayback(); }

void VideoPlayer::StartPlaying() {
  _playing = true;
  _playRequested = false;
  _ended = false;
  _lastEngineTime = Time::time();
  _session->SetPlaying(true);
}

// Ends the threads of the current playback (if any) and forgets its state; events of it that
// are still queued are dropped by the generation check.
void VideoPlayer::EndPlayback() {
  if (_session) {
    _session.reset();
    ReturnFreedMemory();
  }
  ++_generation;
  SetState(State::Idle);
  _hasInfo = false;
  _audioClock = false;
  _playing = false;
  _playRequested = false;
  _ended = false;
  _endOfStream = false;
  _convertWarned = false;
  _serial = 0;
  _seekPending = false;
  _holdSeekPicture = false;
  _position = 0;
  _frame = -1;
  _frameTime = 0;
  _pending.clear();
}

// Reports a failure of the current playback: posted when it happened inside a call of this
// class, sent at once from an event.
void VideoPlayer::Fail(const std::string& message, bool post) {
  SetState(State::Failed);
  _playing = false;
  _playRequested = false;
  if (post) {
    Post([this, message] { errorReceived.Emit(*this, message); });
  } else {
    errorReceived.Emit(*this, message);
  }
}

// Runs `action` in step 2 of a later frame, unless this player is gone or its playback has
// changed by then.
void VideoPlayer::Post(std::function<void()> action) {
  std::weak_ptr<Link> link = _link;
  uint64_t generation = _generation;
  Runtime::Current().Events().Post([link, generation, action = std::move(action)] {
    auto alive = link.lock();
    if (alive && alive->player->_generation == generation) {
      action();
    }
  });
}

// ---- events of the worker threads ----

void VideoPlayer::OnSessionEvent(const SessionEvent& event) {
  switch (event.kind) {
    case SessionEvent::Kind::Opened:
      _info = event.info;
      _hasInfo = true;
      _audioClock = event.audioClock;
      return;
    case SessionEvent::Kind::FramesReady:
      if (!_session) {
        return;
      }
      if (_state == State::Preparing) {
        TryCompletePrepare();
      } else if (_state == State::Prepared && _seekPending) {
        TryCompleteSeek(false);
        // The target is on the texture but not drawn yet: the next Update must not replace it
        // with a later frame that the clock (the sound, running since the seek) already asks for.
        _holdSeekPicture = !_seekPending;
      }
      EmitPending();
      return;
    case SessionEvent::Kind::Error:
      if (_state == State::Preparing) {
        _session.reset();  // its demux thread has ended
        Fail(event.message, false);
      } else {
        errorReceived.Emit(*this, event.message);
      }
      return;
  }
}

// ---- position ----

int64_t VideoPlayer::frame() const { return _seekPending ? _seekFrame : _frame; }

double VideoPlayer::time() const {
  return _seekPending && frameRate() > 0 ? static_cast<double>(_seekFrame) / frameRate() : _position;
}

void VideoPlayer::SetFrame(int64_t frame) {
  if (_state == State::Prepared) {
    Seek(frame, true);
  }
}

void VideoPlayer::SetTime(double seconds) {
  if (frameRate() > 0) {
    SetFrame(static_cast<int64_t>(std::floor(seconds * frameRate() + kTimeSlack)));
  }
}

void VideoPlayer::Seek(int64_t frame, bool notify) {
  uint64_t count = Info().frameCount;
  int64_t last = count > 0 ? static_cast<int64_t>(count) - 1 : std::numeric_limits<int64_t>::max();
  _seekFrame = std::clamp<int64_t>(frame, 0, last);
  _seekPending = true;
  _holdSeekPicture = false;
  _seekNotify = notify;
  _ended = false;
  _endOfStream = false;
  ++_serial;
  _session->Seek(static_cast<double>(_seekFrame) / frameRate(), _serial);
}

// ---- output ----

std::shared_ptr<Texture> VideoPlayer::texture() const {
  if (renderMode == VideoRenderMode::RenderTexture && targetTexture && targetTexture->IsCreated()) {
    return targetTexture;
  }
  return _texture;
}

// ---- the frame ----

void VideoPlayer::OnEnable() {
  if (playOnAwake && HasSource() && _state == State::Idle) {
    Play();
  }
}

void VideoPlayer::OnDisable() { EndPlayback(); }

void VideoPlayer::OnDestroy() { EndPlayback(); }

void VideoPlayer::Update() {
  if (!_session || _state != State::Prepared) {
    return;
  }
  bool wait = WaitsForFrames();
  AdvanceClock();
  if (_seekPending) {
    TryCompleteSeek(wait);
  }
  bool hold = std::exchange(_holdSeekPicture, false);
  if (!_seekPending && _playing && !hold) {
    PresentDueFrame(wait);
    CheckEnd(wait);
  }
  RequestNextFrame();
  EmitPending();
}

double VideoPlayer::NextUpdateIn() const {
  return _session && _state == State::Prepared && (_playing || _seekPending) ? 0 : kNoFrameNeeded;
}

// On a manual clock without sound the main thread waits for the decoder, so that a test
// sees exactly the frame that is due.
namespace {
bool pacedByEngineClock = false;  // main thread only
int silentPreparations = 0;       // players preparing without sound; main thread only
// Every runtime starts and ends with both at their start values (no runtime, no players).
void ResetWithEachRuntime() {
  pacedByEngineClock = false;
  silentPreparations = 0;
}
[[maybe_unused]] const bool kResetRegistered = (Runtime::AddProcessReset(ResetWithEachRuntime), true);
}  // namespace

void VideoPlayer::SetPaceByEngineClock(bool on) { pacedByEngineClock = on; }

bool VideoPlayer::paceByEngineClock() { return pacedByEngineClock; }

bool VideoPlayer::AnyPacedPlayerPreparing() { return silentPreparations > 0; }

// Every change of _state goes through here, which keeps the count of silent preparations.
void VideoPlayer::SetState(State state) {
  bool wasCounted = _state == State::Preparing && _silent;
  _state = state;
  bool counted = _state == State::Preparing && _silent;
  silentPreparations += static_cast<int>(counted) - static_cast<int>(wasCounted);
}

bool VideoPlayer::WaitsForFrames() const { return !_audioClock && Runtime::Current().manualClock(); }

void VideoPlayer::AdvanceClock() {
  double now = Time::time();
  double delta = now - _lastEngineTime;
  _lastEngineTime = now;
  if (!_playing || _seekPending) {
    return;
  }
  if (!_audioClock) {
    _position += delta;
  } else if (auto heard = _session->AudioPosition(_serial)) {
    _position = std::max(_position, *heard);
  }
}

// The first queued item of the current serial, after dropping the older ones before it. The
// decoder may queue a stale item at any moment until it reaches the seek, so callers use the
// item found here rather than peeking again.
bool VideoPlayer::CurrentFront(FrameInfo& front) {
  FrameQueue& frames = _session->frames();
  for (auto item = frames.Peek(); item; item = frames.Peek()) {
    if (item->serial == _serial) {
      front = *item;
      return true;
    }
    frames.Pop();
  }
  return false;
}

void VideoPlayer::TryCompletePrepare() {
  FrameQueue& frames = _session->frames();
  FrameInfo front;
  if (!CurrentFront(front)) {
    return;
  }
  if (front.end) {
    int error = front.error != 0 ? front.error : AVERROR_INVALIDDATA;
    Fail("Cannot play " + _display + ": no picture could be decoded (" + AvErrorText(error) + ")", false);
    return;
  }
  DecodedFrame first = frames.Pop();
  Present(first);
  _position = first.time;
  _lastEngineTime = Time::time();
  SetState(State::Prepared);
  uint64_t generation = _generation;
  prepareCompleted.Emit(*this);
  if (generation != _generation || !_playRequested) {
    return;
  }
  if (!waitForFirstFrame && !_audioClock) {
    _position += std::max(0.0, Time::time() - _playRequestedAt);  // engine time ran since Play()
  }
  StartPlaying();
  started.Emit(*this);
}

// Shows the first frame of the seek's serial once the decoder has it (waiting for it when
// `wait`). A seek past the last decodable frame ends on the picture already shown.
void VideoPlayer::TryCompleteSeek(bool wait) {
  FrameQueue& frames = _session->frames();
  auto deadline = std::chrono::steady_clock::now() + kManualWaitLimit;
  FrameInfo front;
  while (!CurrentFront(front)) {
    if (!wait || !frames.WaitForCount(1, deadline)) {
      return;
    }
  }
  _seekPending = false;
  DecodedFrame target = frames.Pop();
  if (target.end) {
    _endOfStream = true;
    _position = static_cast<double>(_seekFrame) / frameRate();
  } else {
    Present(target);
    _position = target.time;
  }
  _lastEngineTime = Time::time();
  if (_seekNotify) {
    _pending.push_back({PendingEvent::Kind::SeekCompleted});
  }
}

// Shows the newest frame that is due and drops the due ones before it.
void VideoPlayer::PresentDueFrame(bool wait) {
  FrameQueue& frames = _session->frames();
  auto deadline = std::chrono::steady_clock::now() + kManualWaitLimit;
  double due = _position + kTimeSlack;
  for (;;) {
    FrameInfo first;
    if (!CurrentFront(first)) {
      if (wait && !_endOfStream && frames.WaitForCount(1, deadline)) {
        continue;
      }
      return;
    }
    if (first.end) {
      frames.Pop();
      _endOfStream = true;
      return;
    }
    if (first.time > due) {
      return;
    }
    auto second = frames.Peek(1);
    if (!second && wait && frames.WaitForCount(2, deadline)) {
      continue;
    }
    if (second && !second->end && second->serial == _serial && second->time <= due) {
      frames.Pop();
      ++_droppedFrames;
      continue;
    }
    DecodedFrame shown = frames.Pop();
    Present(shown);
    return;
  }
}

// At the end of the last frame: loopPointReached, then frame 0 again or a stop.
void VideoPlayer::CheckEnd(bool wait) {
  if (!_endOfStream) {
    FrameInfo front;
    if (!CurrentFront(front) || !front.end) {
      return;
    }
    _session->frames().Pop();
    _endOfStream = true;
  }
  if (_position + kTimeSlack < _frameTime + 1.0 / frameRate()) {
    return;
  }
  _pending.push_back({PendingEvent::Kind::LoopPointReached});
  if (_looping) {
    Seek(0, false);
    TryCompleteSeek(wait);
  } else {
    _playing = false;
    _ended = true;
    _session->SetPlaying(false);
  }
}

// Asks the main loop for a frame by the time the next picture is due.
void VideoPlayer::RequestNextFrame() {
  if (!_playing) {
    return;
  }
  double period = 1.0 / std::max(frameRate(), 1.0);
  double wait = period;
  if (auto next = _session->frames().Peek(); next && !next->end && next->serial == _serial) {
    wait = std::clamp(next->time - _position, 0.0, period);
  }
  auto delay = std::chrono::duration_cast<Runtime::Clock::duration>(std::chrono::duration<double>(wait));
  Runtime::Current().RequestFrameBy(Runtime::Clock::now() + delay);
}

void VideoPlayer::Present(DecodedFrame& decoded) {
  _frame = decoded.index;
  _frameTime = decoded.time;
  ++_presentedFrames;
  if (Texture* target = OutputTexture()) {
    if (auto converted = _converter->Convert(*decoded.frame, *target); !converted && !_convertWarned) {
      _convertWarned = true;
      Log::Warning("VideoPlayer: the picture of " + _display + " cannot be shown: " + converted.error());
    }
  }
  if (renderMode == VideoRenderMode::MaterialOverride) {
    ApplyMaterial();
  }
  if (sendFrameReadyEvents) {
    _pending.push_back({PendingEvent::Kind::FrameReady, decoded.index});
  }
}

// The texture this picture goes into, sized for drawing.
Texture* VideoPlayer::OutputTexture() {
  if (renderMode == VideoRenderMode::RenderTexture && targetTexture && targetTexture->IsCreated()) {
    return targetTexture.get();
  }
  if (!_texture) {
    _texture = VideoTexture::Create(width(), height());
    if (!_texture) {
      return nullptr;
    }
  }
  _texture->SetVideoSize(width(), height());
  _texture->ApplyWantedSize();
  return _texture.get();
}

void VideoPlayer::ApplyMaterial() {
  Renderer* renderer = targetMaterialRenderer.get();
  std::shared_ptr<Material> material = renderer ? renderer->material() : nullptr;
  if (material && _texture && material->GetTexture(targetMaterialProperty) != _texture) {
    material->SetTexture(targetMaterialProperty, _texture);
  }
}

// Sends what Update found, in order; stops when a handler ended or replaced the playback.
void VideoPlayer::EmitPending() {
  uint64_t generation = _generation;
  std::vector<PendingEvent> pending = std::exchange(_pending, {});
  for (const PendingEvent& event : pending) {
    if (generation != _generation) {
      return;
    }
    switch (event.kind) {
      case PendingEvent::Kind::FrameReady:
        frameReady.Emit(*this, event.frame);
        break;
      case PendingEvent::Kind::SeekCompleted:
        seekCompleted.Emit(*this);
        break;
      case PendingEvent::Kind::LoopPointReached:
        loopPointReached.Emit(*this);
        break;
    }
  }
}

}  // namespace engine
