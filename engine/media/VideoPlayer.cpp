#include "engine/media/VideoPlayer.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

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
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureStream.h"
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
  malloc_trim(0);
#endif
}

// Ended sessions whose threads are told to stop: joining them takes 1 to 11 ms (a decoder
// finishing its picture), so a thread-pool task does it, outside the main thread's frame of the
// episode change. The sessions' threads post to the runtime's event queue, so every one is
// joined before a runtime ends: JoinEndedSessions, a process reset, takes back the ones whose
// task has not started (the pool may be busy with file work) and joins them itself; their
// threads are stopped already, so neither wait depends on I/O.
struct EndedSessions {
  std::mutex mutex;
  std::condition_variable joined;
  std::vector<std::unique_ptr<PlaybackSession>> waiting;
  int joining = 0;  // sessions a pool task is joining now
};

EndedSessions& Ended() {
  // Never destroyed: a pool task may look at it while the process's statics go.
  static EndedSessions* ended = new EndedSessions;
  return *ended;
}

void JoinOneEndedSession() {
  EndedSessions& ended = Ended();
  std::unique_ptr<PlaybackSession> session;
  {
    std::lock_guard lock(ended.mutex);
    if (ended.waiting.empty()) {
      return;  // taken back by JoinEndedSessions
    }
    session = std::move(ended.waiting.back());
    ended.waiting.pop_back();
    ++ended.joining;
  }
  session.reset();
  ReturnFreedMemory();
  std::lock_guard lock(ended.mutex);
  --ended.joining;
  ended.joined.notify_all();
}

void EndSession(std::unique_ptr<PlaybackSession> session) {
  session->Stop();
  {
    std::lock_guard lock(Ended().mutex);
    Ended().waiting.push_back(std::move(session));
  }
  ThreadPool::Shared().Submit(JoinOneEndedSession);
}

void JoinEndedSessions() {
  EndedSessions& ended = Ended();
  std::unique_lock lock(ended.mutex);
  std::vector<std::unique_ptr<PlaybackSession>> left = std::move(ended.waiting);
  ended.waiting.clear();
  lock.unlock();
  left.clear();
  lock.lock();
  ended.joined.wait(lock, [&] { return ended.joining == 0; });
}

const bool kJoinsAtRuntimeEnd = (Runtime::AddProcessReset(JoinEndedSessions), true);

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

namespace {

bool HasAlpha(const AVFrame& frame) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  return !descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

// A seek whose target is not shown yet.
struct PendingSeek {
  int64_t frame = 0;
  bool notify = false;  // asked for by SetFrame (a loop restart sends nothing)
  bool play = false;    // playing resumes at the target (Play and Pause change it meanwhile)
};

}  // namespace

struct VideoPlayer::Playback {
  uint64_t id = 0;  // events posted for this playback reach only it
  std::string display;  // the source, for messages
  bool silent = false;  // started without a sound output: the engine's clock paces it
  std::unique_ptr<PlaybackSession> session;  // null once it failed in the demux thread
  std::optional<MediaInfo> info;  // what probing told
  bool audioClock = false;        // the sound paces the video
  std::optional<double> playRequestedAt;  // Time::time() of a Play() before preparation ended
  bool endOfStream = false;  // the decoder has no frame after the queued ones
  bool convertWarned = false;
  // The serial names the current stretch of playback; a seek starts a new one and frames of
  // older ones are dropped.
  int serial = 0;
  std::optional<PendingSeek> seek;  // set exactly while Seeking
  bool holdSeekPicture = false;     // a seek target presented outside Update waits to be drawn
  double position = 0;        // seconds of the clock now
  double lastEngineTime = 0;  // Time::time() at the last clock advance
  int64_t frame = -1;         // index of the frame on the texture
  double frameTime = 0;       // seconds of the frame on the texture
  // The frame on the player's own texture, kept so that a new draw size is met by writing it
  // again at once (VideoTexture::RequestDrawSize); null when the picture went elsewhere.
  FramePtr shown;
  std::vector<PendingEvent> pending;
};

namespace {

const char* PhaseName(VideoPlayer::Phase phase) {
  static constexpr const char* kNames[] = {"idle", "preparing", "paused", "playing", "seeking", "ended", "failed"};
  return kNames[static_cast<int>(phase)];
}

// In the order of VideoPlayer::Event.
constexpr const char* kEventNames[] = {"prepare", "prepared", "fail", "play", "pause", "seek",
                                       "seek done (playing)", "seek done (paused)", "end", "stop"};

}  // namespace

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

VideoPlayer::~VideoPlayer() { EndPlayback(); }

// ---- the phase ----

// Every transition of the player. Anything not listed is impossible: Apply refuses it.
std::optional<VideoPlayer::Phase> VideoPlayer::Next(Phase from, Event event) {
  if (event == Event::Stop) {
    return Phase::Idle;  // from anywhere
  }
  switch (from) {
    case Phase::Idle:
      if (event == Event::Prepare) return Phase::Preparing;
      if (event == Event::Fail) return Phase::Failed;  // the source cannot be opened at all
      break;
    case Phase::Preparing:
      if (event == Event::Prepared) return Phase::Paused;
      if (event == Event::Fail) return Phase::Failed;
      break;
    case Phase::Paused:
      if (event == Event::Play) return Phase::Playing;
      if (event == Event::Seek) return Phase::Seeking;
      break;
    case Phase::Playing:
      if (event == Event::Pause) return Phase::Paused;
      if (event == Event::Seek) return Phase::Seeking;
      if (event == Event::End) return Phase::Ended;
      break;
    case Phase::Seeking:
      if (event == Event::Play || event == Event::Pause || event == Event::Seek) return Phase::Seeking;
      if (event == Event::SeekDonePlaying) return Phase::Playing;
      if (event == Event::SeekDonePaused) return Phase::Paused;
      break;
    case Phase::Ended:
      if (event == Event::Seek) return Phase::Seeking;
      break;
    case Phase::Failed:
      break;
  }
  return std::nullopt;
}

// Moves the phase on `event`; false (and a log line) when the phase does not allow it. Keeps
// the count of silent preparations, which the lockstep clock holds on.
bool VideoPlayer::Apply(Event event) {
  std::optional<Phase> next = Next(_phase, event);
  if (!next) {
    Log::Warning(std::string("VideoPlayer: no transition from ") + PhaseName(_phase) + " on " +
                 kEventNames[static_cast<int>(event)]);
    return false;
  }
  bool wasCounted = _phase == Phase::Preparing && _playback && _playback->silent;
  _phase = *next;
  bool counted = _phase == Phase::Preparing && _playback && _playback->silent;
  AdjustSilentPreparations(static_cast<int>(counted) - static_cast<int>(wasCounted));
  return true;
}

bool VideoPlayer::IsCurrent(uint64_t playback) const { return _playback && _playback->id == playback; }

bool VideoPlayer::isPrepared() const {
  return _phase == Phase::Paused || _phase == Phase::Playing || _phase == Phase::Seeking || _phase == Phase::Ended;
}

bool VideoPlayer::isPlaying() const {
  return _phase == Phase::Playing || (_phase == Phase::Seeking && _playback->seek->play);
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
  if (_playback && _playback->info) {
    return *_playback->info;
  }
  return _source == VideoSource::VideoClip && _clip ? _clip->info() : kNoInfo;
}

// ---- control ----

void VideoPlayer::Prepare() {
  EndPlayback();
  _presentedFrames = 0;
  _droppedFrames = 0;
  _playback = std::make_unique<Playback>();
  Playback& playback = *_playback;
  playback.id = ++_playbacks;
  Result<MediaLocation> location = LocationOf(_source, _clip.get(), _url);
  if (!location) {
    Fail(location.error(), true);
    return;
  }
  playback.display = location.value().display;
  // The device is opened here, on the main thread, the first time (SDL starts its subsystems
  // from the main thread).
  bool withSound = audioOutputMode == VideoAudioOutputMode::Direct && !paceByEngineClock();
  AudioOutput* output = withSound ? AudioOutput::Shared() : nullptr;
  PlaybackSession::Options options{location.value(), output};
  playback.session = std::make_unique<PlaybackSession>(std::move(options), SessionSink());
  playback.silent = !withSound;
  Apply(Event::Prepare);
  playback.session->Start();
}

// What the worker threads call: it posts each event to the main thread, where it reaches this
// player only while the player lives and still runs the same playback.
std::function<void(SessionEvent)> VideoPlayer::SessionSink() {
  EventQueue* events = &Runtime::Current().Events();
  std::weak_ptr<Link> link = _link;
  uint64_t id = _playback->id;
  return [events, link, id](SessionEvent event) {
    PostTo(*events, link, id, [event = std::move(event)](VideoPlayer& player) { player.OnSessionEvent(event); });
  };
}

// Any thread. Runs `action` on the player in step 2 of a later frame, unless the player is gone
// or runs another playback by then.
void VideoPlayer::PostTo(EventQueue& events, const std::weak_ptr<Link>& link, uint64_t playback,
                         std::function<void(VideoPlayer&)> action) {
  events.Post([link, playback, action = std::move(action)] {
    auto alive = link.lock();
    if (alive && alive->player->IsCurrent(playback)) {
      action(*alive->player);
    }
  });
}

void VideoPlayer::Play() {
  if (_phase == Phase::Idle || _phase == Phase::Failed) {
    Prepare();
  }
  if (_phase == Phase::Preparing) {
    if (!_playback->playRequestedAt) {
      _playback->playRequestedAt = Time::time();
    }
    return;
  }
  if (!isPrepared() || isPlaying()) {
    return;
  }
  if (_phase == Phase::Ended) {
    Seek(0, false);
  }
  StartPlaying();
  Post(PendingEvent(PendingEvent::Kind::Started));
}

void VideoPlayer::Pause() {
  if (!_playback) {
    return;
  }
  _playback->playRequestedAt.reset();
  if (!isPlaying()) {
    return;
  }
  Apply(Event::Pause);
  if (_playback->seek) {
    _playback->seek->play = false;
  }
  _playback->session->SetPlaying(false);
}

void VideoPlayer::Stop() { EndPlayback(); }

// Paused (or seeking) to playing, from the clock's present.
void VideoPlayer::StartPlaying() {
  Playback& playback = *_playback;
  if (!Apply(Event::Play)) {
    return;
  }
  if (playback.seek) {
    playback.seek->play = true;
  }
  playback.playRequestedAt.reset();
  playback.lastEngineTime = Time::time();
  playback.session->SetPlaying(true);
}

// Ends the threads of the current playback (if any) and drops all of it; events of it that are
// still queued find another playback (or none) and are dropped.
void VideoPlayer::EndPlayback() {
  Apply(Event::Stop);
  if (_playback && _playback->session) {
    EndSession(std::move(_playback->session));
  }
  _playback.reset();
}

// Reports a failure of the preparation: posted when it happened inside a call of this class,
// else sent with the other events found now.
void VideoPlayer::Fail(const std::string& message, bool post) {
  Apply(Event::Fail);
  _playback->playRequestedAt.reset();
  PendingEvent error(PendingEvent::Kind::Error, 0, message);
  if (post) {
    Post(std::move(error));
  } else {
    _playback->pending.push_back(std::move(error));
  }
}

// Sends `event` in step 2 of a later frame, unless this player is gone or its playback has
// changed by then.
void VideoPlayer::Post(PendingEvent event) {
  PostTo(Runtime::Current().Events(), _link, _playback->id,
         [event = std::move(event)](VideoPlayer& player) { player.Send(event); });
}

// ---- events of the worker threads ----

void VideoPlayer::OnSessionEvent(const SessionEvent& event) {
  Playback& playback = *_playback;
  switch (event.kind) {
    case SessionEvent::Kind::Opened:
      playback.info = event.info;
      playback.audioClock = event.audioClock;
      return;
    case SessionEvent::Kind::FramesReady:
      if (!playback.session) {
        return;
      }
      if (_phase == Phase::Preparing) {
        TryCompletePrepare();
      } else if (_phase == Phase::Seeking) {
        TryCompleteSeek(false);
        // The target is on the texture but not drawn yet: the next Update must not replace it
        // with a later frame that the clock (the sound, running since the seek) already asks for.
        playback.holdSeekPicture = _phase != Phase::Seeking;
      }
      break;
    case SessionEvent::Kind::Error:
      if (_phase == Phase::Preparing) {
        playback.session.reset();  // its demux thread has ended
        Fail(event.message, false);
      } else {
        playback.pending.emplace_back(PendingEvent::Kind::Error, 0, event.message);
      }
      break;
  }
  EmitPending();
}

// ---- position ----

int64_t VideoPlayer::frame() const {
  if (!_playback) {
    return -1;
  }
  return _playback->seek ? _playback->seek->frame : _playback->frame;
}

double VideoPlayer::time() const {
  if (!_playback) {
    return 0;
  }
  return _playback->seek && frameRate() > 0 ? static_cast<double>(_playback->seek->frame) / frameRate() : _playback->position;
}

void VideoPlayer::SetFrame(int64_t frame) {
  if (isPrepared()) {
    Seek(frame, true);
  }
}

void VideoPlayer::SetTime(double seconds) {
  if (frameRate() > 0) {
    SetFrame(static_cast<int64_t>(std::floor(seconds * frameRate() + kTimeSlack)));
  }
}

void VideoPlayer::Seek(int64_t frame, bool notify) {
  Playback& playback = *_playback;
  bool play = isPlaying();
  if (!Apply(Event::Seek)) {
    return;
  }
  uint64_t count = Info().frameCount;
  int64_t last = count > 0 ? static_cast<int64_t>(count) - 1 : std::numeric_limits<int64_t>::max();
  playback.seek = PendingSeek{std::clamp<int64_t>(frame, 0, last), notify, play};
  playback.holdSeekPicture = false;
  playback.endOfStream = false;
  ++playback.serial;
  playback.session->Seek(static_cast<double>(playback.seek->frame) / frameRate(), playback.serial);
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
  if (playOnAwake && HasSource() && _phase == Phase::Idle) {
    Play();
  }
}

void VideoPlayer::OnDisable() { EndPlayback(); }

void VideoPlayer::OnDestroy() { EndPlayback(); }

void VideoPlayer::Update() {
  if (!isPrepared() || !_playback->session) {
    return;
  }
  Playback& playback = *_playback;
  bool wait = WaitsForFrames();
  AdvanceClock();
  if (_phase == Phase::Seeking) {
    TryCompleteSeek(wait);
  }
  bool hold = std::exchange(playback.holdSeekPicture, false);
  if (_phase == Phase::Playing && !hold) {
    PresentDueFrame(wait);
    CheckEnd(wait);
  }
  RequestNextFrame();
  EmitPending();
}

double VideoPlayer::NextUpdateIn() const {
  bool moving = _phase == Phase::Playing || _phase == Phase::Seeking;
  return moving && _playback->session ? 0 : kNoFrameNeeded;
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

void VideoPlayer::AdjustSilentPreparations(int change) { silentPreparations += change; }

bool VideoPlayer::WaitsForFrames() const { return !_playback->audioClock && Runtime::Current().manualClock(); }

void VideoPlayer::AdvanceClock() {
  Playback& playback = *_playback;
  double now = Time::time();
  double delta = now - playback.lastEngineTime;
  playback.lastEngineTime = now;
  if (_phase != Phase::Playing) {
    return;
  }
  if (!playback.audioClock) {
    playback.position += delta;
  } else if (auto heard = playback.session->AudioPosition(playback.serial)) {
    playback.position = std::max(playback.position, *heard);
  }
}

// The first queued item of the current serial, after dropping the older ones before it. The
// decoder may queue a stale item at any moment until it reaches the seek, so callers use the
// item found here rather than peeking again.
bool VideoPlayer::CurrentFront(FrameInfo& front) {
  FrameQueue& frames = _playback->session->frames();
  for (auto item = frames.Peek(); item; item = frames.Peek()) {
    if (item->serial == _playback->serial) {
      front = *item;
      return true;
    }
    frames.Pop();
  }
  return false;
}

// Shows the first picture; prepareCompleted and, when Play() came meanwhile, the start follow
// (before the picture's frameReady).
void VideoPlayer::TryCompletePrepare() {
  Playback& playback = *_playback;
  FrameQueue& frames = playback.session->frames();
  FrameInfo front;
  if (!CurrentFront(front)) {
    return;
  }
  if (front.end) {
    int error = front.error != 0 ? front.error : AVERROR_INVALIDDATA;
    Fail("Cannot play " + playback.display + ": no picture could be decoded (" + AvErrorText(error) + ")", false);
    return;
  }
  DecodedFrame first = frames.Pop();
  Present(first);
  playback.position = first.time;
  playback.lastEngineTime = Time::time();
  Apply(Event::Prepared);
  playback.pending.insert(playback.pending.begin(), {PendingEvent(PendingEvent::Kind::PrepareCompleted),
                                                    PendingEvent(PendingEvent::Kind::StartIfRequested)});
}

// Shows the first frame of the seek's serial once the decoder has it (waiting for it when
// `wait`). A seek past the last decodable frame ends on the picture already shown.
void VideoPlayer::TryCompleteSeek(bool wait) {
  Playback& playback = *_playback;
  FrameQueue& frames = playback.session->frames();
  auto deadline = std::chrono::steady_clock::now() + kManualWaitLimit;
  FrameInfo front;
  while (!CurrentFront(front)) {
    if (!wait || !frames.WaitForCount(1, deadline)) {
      return;
    }
  }
  PendingSeek seek = *playback.seek;
  Apply(seek.play ? Event::SeekDonePlaying : Event::SeekDonePaused);
  playback.seek.reset();
  DecodedFrame target = frames.Pop();
  if (target.end) {
    playback.endOfStream = true;
    playback.position = static_cast<double>(seek.frame) / frameRate();
  } else {
    Present(target);
    playback.position = target.time;
  }
  playback.lastEngineTime = Time::time();
  if (seek.notify) {
    playback.pending.emplace_back(PendingEvent::Kind::SeekCompleted);
  }
}

// Shows the newest frame that is due and drops the due ones before it.
void VideoPlayer::PresentDueFrame(bool wait) {
  Playback& playback = *_playback;
  FrameQueue& frames = playback.session->frames();
  auto deadline = std::chrono::steady_clock::now() + kManualWaitLimit;
  double due = playback.position + kTimeSlack;
  for (;;) {
    FrameInfo first;
    if (!CurrentFront(first)) {
      if (wait && !playback.endOfStream && frames.WaitForCount(1, deadline)) {
        continue;
      }
      return;
    }
    if (first.end) {
      frames.Pop();
      playback.endOfStream = true;
      return;
    }
    if (first.time > due) {
      return;
    }
    auto second = frames.Peek(1);
    if (!second && wait && frames.WaitForCount(2, deadline)) {
      continue;
    }
    if (second && !second->end && second->serial == playback.serial && second->time <= due) {
      frames.Pop();
      ++_droppedFrames;
      continue;
    }
    DecodedFrame shown = frames.Pop();
    Present(shown);
    return;
  }
}

// At the end of the last frame: loopPointReached, then frame 0 again or the end.
void VideoPlayer::CheckEnd(bool wait) {
  Playback& playback = *_playback;
  if (!playback.endOfStream) {
    FrameInfo front;
    if (!CurrentFront(front) || !front.end) {
      return;
    }
    playback.session->frames().Pop();
    playback.endOfStream = true;
  }
  if (playback.position + kTimeSlack < playback.frameTime + 1.0 / frameRate()) {
    return;
  }
  playback.pending.emplace_back(PendingEvent::Kind::LoopPointReached);
  if (_looping) {
    Seek(0, false);
    TryCompleteSeek(wait);
  } else {
    Apply(Event::End);
    playback.session->SetPlaying(false);
  }
}

// Asks the main loop for a frame by the time the next picture is due.
void VideoPlayer::RequestNextFrame() {
  if (!isPlaying()) {
    return;
  }
  Playback& playback = *_playback;
  double period = 1.0 / std::max(frameRate(), 1.0);
  double wait = period;
  if (auto next = playback.session->frames().Peek(); next && !next->end && next->serial == playback.serial) {
    wait = std::clamp(next->time - playback.position, 0.0, period);
  }
  auto delay = std::chrono::duration_cast<Runtime::Clock::duration>(std::chrono::duration<double>(wait));
  Runtime::Current().RequestFrameBy(Runtime::Clock::now() + delay);
}

void VideoPlayer::Present(DecodedFrame& decoded) {
  Playback& playback = *_playback;
  playback.frame = decoded.index;
  playback.frameTime = decoded.time;
  ++_presentedFrames;
  playback.shown.reset();
  if (Texture* target = OutputTexture()) {
    Write(*decoded.frame, *target);
    if (target == _texture.get()) {
      PrepareDrawSize(*decoded.frame);
      playback.shown = std::move(decoded.frame);
    }
  }
  if (renderMode == VideoRenderMode::MaterialOverride) {
    ApplyMaterial();
  }
  if (sendFrameReadyEvents) {
    playback.pending.emplace_back(PendingEvent::Kind::FrameReady, decoded.index);
  }
}

void VideoPlayer::Write(const AVFrame& frame, Texture& target) {
  if (auto converted = _converter->Convert(frame, target); !converted && !_playback->convertWarned) {
    _playback->convertWarned = true;
    Log::Warning("VideoPlayer: the picture of " + _playback->display + " cannot be shown: " + converted.error());
  }
}

// The drawing code asked for another size: the frame on the texture is written again at it, so
// the frame that asks draws it unscaled. An opaque picture goes straight into a streaming
// device texture of the new size where the renderer has them: no store of the new size is
// filled and then uploaded (at 1752x1000 about 6 ms of the first picture's frame).
void VideoPlayer::Rewrite(VideoTexture& texture) {
  if (&texture != _texture.get() || !_playback || !_playback->shown || !texture.ApplyWantedSize()) {
    return;
  }
  const AVFrame& frame = *_playback->shown;
  std::shared_ptr<TextureStream> stream = texture.stream();
  bool streamFits = stream && (stream->yuv() || (stream->width() == texture.width() && stream->height() == texture.height()));
  if (!streamFits && !HasAlpha(frame)) {
    if (Graphics* graphics = Graphics::Current()) {
      graphics->StreamAhead(_texture);
    }
  }
  Write(frame, texture);
}

// Before anything has drawn the texture (the first pictures of a pick), the size a stream was
// made ahead for is the size the picture will most likely be asked for at once (the layout's,
// Graphics::PrepareStream): what the conversion at that size needs is made on the pool, so
// that the frame that asks for it only converts.
void VideoPlayer::PrepareDrawSize(const AVFrame& frame) {
  Graphics* graphics = Graphics::Current();
  if (!graphics || _texture->requestedWidth() > 0) {
    return;
  }
  auto [width, height] = graphics->preparedStream();
  if (width > 0 && height > 0) {
    _converter->PrepareFor(frame, width, height);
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
    _texture->SetRewrite([link = std::weak_ptr<Link>(_link)](VideoTexture& texture) {
      if (std::shared_ptr<Link> held = link.lock()) {
        held->player->Rewrite(texture);
      }
    });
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

void VideoPlayer::Send(const PendingEvent& event) {
  switch (event.kind) {
    case PendingEvent::Kind::PrepareCompleted:
      prepareCompleted.Emit(*this);
      break;
    case PendingEvent::Kind::StartIfRequested: {
      // A handler of prepareCompleted may have paused, played or seeked meanwhile.
      Playback& playback = *_playback;
      if (!playback.playRequestedAt || !isPrepared() || isPlaying()) {
        break;
      }
      if (!waitForFirstFrame && !playback.audioClock) {
        playback.position += std::max(0.0, Time::time() - *playback.playRequestedAt);  // engine time ran since Play()
      }
      StartPlaying();
      started.Emit(*this);
      break;
    }
    case PendingEvent::Kind::Started:
      started.Emit(*this);
      break;
    case PendingEvent::Kind::FrameReady:
      frameReady.Emit(*this, event.frame);
      break;
    case PendingEvent::Kind::SeekCompleted:
      seekCompleted.Emit(*this);
      break;
    case PendingEvent::Kind::LoopPointReached:
      loopPointReached.Emit(*this);
      break;
    case PendingEvent::Kind::Error:
      errorReceived.Emit(*this, event.message);
      break;
  }
}

// Sends what was found, in order; stops when a handler ended or replaced the playback.
void VideoPlayer::EmitPending() {
  if (!_playback) {
    return;
  }
  uint64_t id = _playback->id;
  std::vector<PendingEvent> pending = std::exchange(_playback->pending, {});
  for (const PendingEvent& event : pending) {
    if (!IsCurrent(id)) {
      return;
    }
    Send(event);
  }
}

}  // namespace engine
