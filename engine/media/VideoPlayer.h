#pragma once
// VideoPlayer: a component that plays a video clip or a URL into a texture, with its sound.
//
//   1. Source      a packaged VideoClip, or a URL: a file path, a file:// URL (percent-encoded)
//                  or an http(s):// URL. Changing the source ends the current playback.
//   2. Control     Prepare, Play, Pause, Stop, looping.
//   3. Position    frame (writing it seeks to that exact frame), time, and what probing told.
//   4. Output      texture(): the picture, converted once per shown frame to the size it is
//                  drawn at (VideoTexture::RequestDrawSize; a new size is met at once from the
//                  kept frame); render modes write it elsewhere.
//   5. Events      Signals delivered on the main thread (see below).
//   6. Counters    presented and dropped frames.
//
// Playback runs on worker threads (open and probe, demux, video and audio decoding); the
// picture is taken on the main thread in Update: each frame the player shows the newest frame
// that is due and drops the older ones. The pace comes from the sound card when the source has
// sound and an audio device is open (and audioOutputMode is Direct), else from the engine's
// clock (Time). On a manual clock the engine-paced player waits (boundedly) in Update for the
// decoder, so Step(1 / 30) moves a 30 fps video on by exactly one frame, every time.
//
// Lifecycle:
//   Prepare()  opens the source off the main thread; prepareCompleted comes once the first
//              frame is decoded and shown, isPrepared() is true from then on. A Prepare while
//              another playback is under way ends that one first and starts again.
//   Play()     starts (preparing first when needed) or resumes; `started` follows.
//   Pause()    keeps the position; a paused player is not playing.
//   Stop()     ends the playback and its threads; isPrepared() is false, frame() -1, time() 0.
//              The texture keeps the last picture.
//   End        at the last frame loopPointReached is sent; a looping player goes on from frame
//              0, any other stops there (isPlaying() false, frame() stays at the last frame;
//              Play() starts again from frame 0).
//   Switched off or destroyed: the playback is stopped and its threads are joined; no event of
//   it reaches a subscriber afterwards.
//
// Events are delivered on the main thread and never from inside a call of this class: `started`
// after Play() and errors found by Prepare() itself come in step 2 of the next frame; the
// others come as the worker threads report (step 2) or as Update (step 3) finds them. An event
// of a playback that has since been stopped or replaced is dropped. A handler may call any
// member, Stop and Prepare included.
//
// Errors (errorReceived) carry FFmpeg's own message, e.g. "Cannot open /x.mp4: No such file or
// directory" or "Cannot open http://host/a.mp4: Server returned 404 Not Found".
//
// HTTPS sources verify the server against ca_file from the configuration when it is set, else
// against the system's bundle, and are refused when redirected to plain http. http_timeout
// (seconds) bounds every network read and the whole preparation, and a network source must
// deliver 4 KiB/s over every http_timeout seconds it is waited for (MediaInput). A local path
// that is not a regular file (a FIFO, a device) is refused at once.
//
// Main thread only, every member.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/media/MediaInfo.h"

struct AVFrame;

namespace engine {

class EventQueue;
class VideoClip;
class Texture;
class VideoTexture;
class RenderTexture;
class Renderer;
class PlaybackSession;
class FrameConverter;
struct SessionEvent;
struct DecodedFrame;
struct FrameInfo;

// Where the player takes its video from.
enum class VideoSource { VideoClip = 0, Url = 1 };

// Where the pictures go besides texture().
enum class VideoRenderMode {
  RenderTexture = 2,     // into targetTexture when it is set and created, else texture()
  MaterialOverride = 3,  // texture() is set as targetMaterialProperty of targetMaterialRenderer
  APIOnly = 4,           // only texture()
};

// What happens to the sound.
enum class VideoAudioOutputMode {
  None = 0,    // no sound; the engine's clock paces the video
  Direct = 2,  // played on the audio device, which paces the video
};

class VideoPlayer : public Behaviour {
 public:
  VideoPlayer();
  // A copy has the original's settings (source, flags, targets), no playback and no
  // subscribers.
  VideoPlayer(const VideoPlayer& other);
  ~VideoPlayer() override;
  ENGINE_CLONEABLE(VideoPlayer)

  // ---- 1. source ----
  VideoSource source() const { return _source; }
  void SetSource(VideoSource source);
  const std::shared_ptr<VideoClip>& clip() const { return _clip; }
  // Also switches the source to VideoSource::VideoClip.
  void SetClip(std::shared_ptr<VideoClip> clip);
  const std::string& url() const { return _url; }
  // Also switches the source to VideoSource::Url.
  void SetUrl(std::string url);

  bool playOnAwake = true;            // Play() when switched on with a source set
  bool waitForFirstFrame = true;      // false: a Play() before preparation ends lets engine
                                      // time run from the Play(), skipping frames to catch up
  bool sendFrameReadyEvents = false;  // frameReady for every shown frame
  VideoAudioOutputMode audioOutputMode = VideoAudioOutputMode::Direct;
  // Main thread only. When on, every player plays without sound and is paced by the engine's
  // clock (on a manual clock it waits for decoding), so a lockstep run is repeatable. Takes
  // effect at the next Prepare.
  static void SetPaceByEngineClock(bool on);
  static bool paceByEngineClock();
  // Main thread only. True while a player that plays without sound (so the engine's clock will
  // pace it) is preparing: its preparation has neither completed nor failed on the main thread.
  // A lockstep loop holds its clock on it (Runtime::SetClockHold), so opening a source takes no
  // engine time.
  static bool AnyPacedPlayerPreparing();

  // ---- 2. control ----
  void Prepare();
  void Play();
  void Pause();
  void Stop();
  // Where the playback is. Idle: none (never prepared, stopped, source changed). Preparing:
  // opening, until the first picture. Paused, Playing: prepared. Seeking: prepared, a seek's
  // target not shown yet (it goes on playing after it when isPlaying()). Ended: prepared, at the
  // last frame of a player that does not loop. Failed: the preparation failed.
  enum class Phase { Idle, Preparing, Paused, Playing, Seeking, Ended, Failed };
  Phase phase() const { return _phase; }
  bool isPrepared() const;
  // Playing now; false when paused, stopped, preparing or at the end.
  bool isPlaying() const;
  bool isPaused() const { return isPrepared() && !isPlaying(); }
  bool isLooping() const { return _looping; }
  void SetLooping(bool looping) { _looping = looping; }

  // ---- 3. position ----
  // Index of the frame on the texture (while a seek is under way, its target); -1 before the
  // first frame.
  int64_t frame() const;
  // Seeks to exactly frame `frame` (clamped to 0..frameCount-1): the player shows it (also
  // while paused) and sends seekCompleted. Ignored unless prepared.
  void SetFrame(int64_t frame);
  // Seconds since the start of the video (while a seek is under way, its target).
  double time() const;
  // Seeks to the frame shown at `seconds` (see SetFrame).
  void SetTime(double seconds);
  // What probing told: known from preparation on (for a clip source, from the clip already).
  uint64_t frameCount() const { return Info().frameCount; }
  double frameRate() const { return Info().frameRate; }  // frames per second
  double length() const { return Info().length; }        // seconds
  int width() const { return Info().width; }             // pixels
  int height() const { return Info().height; }           // pixels
  bool hasAudio() const { return Info().hasAudio; }

  // ---- 4. output ----
  // The texture the pictures are written into: targetTexture in RenderTexture mode when it is
  // set and created, else the player's own VideoTexture (made at the first picture; nullptr
  // before it). The player keeps the same VideoTexture across sources.
  std::shared_ptr<Texture> texture() const;
  // The player's own texture (nullptr before the first picture).
  const std::shared_ptr<VideoTexture>& videoTexture() const { return _texture; }
  VideoRenderMode renderMode = VideoRenderMode::APIOnly;
  std::shared_ptr<RenderTexture> targetTexture;
  Ref<Renderer> targetMaterialRenderer;
  std::string targetMaterialProperty = "_MainTex";

  // ---- 5. events ----
  Signal<VideoPlayer&> loopPointReached;
  Signal<VideoPlayer&, const std::string&> errorReceived;  // FFmpeg's message
  Signal<VideoPlayer&> prepareCompleted;
  Signal<VideoPlayer&> seekCompleted;
  Signal<VideoPlayer&, int64_t> frameReady;  // frame index; only with sendFrameReadyEvents
  Signal<VideoPlayer&> started;

  // ---- 6. counters (since the last Prepare) ----
  uint64_t presentedFrames() const { return _presentedFrames; }
  uint64_t droppedFrames() const { return _droppedFrames; }

 protected:
  void OnEnable() override;
  void Update() override;
  // Playing or seeking, every frame (and a playing Update also asks for the one its next
  // picture is due by); preparing and its end come as posted events.
  double NextUpdateIn() const override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // What moves the phase; every change of _phase goes through Apply.
  enum class Event { Prepare, Prepared, Fail, Play, Pause, Seek, SeekDonePlaying, SeekDonePaused, End, Stop };
  struct Link;      // what posted events hold (weakly) to reach the player
  struct Playback;  // everything of one playback, dropped whole when it ends
  // An event found while handling a frame or a worker's report, sent in the order found.
  struct PendingEvent {
    enum class Kind { PrepareCompleted, StartIfRequested, Started, FrameReady, SeekCompleted, LoopPointReached, Error };
    explicit PendingEvent(Kind kind, int64_t frame = 0, std::string message = {})
        : kind(kind), frame(frame), message(std::move(message)) {}
    Kind kind;
    int64_t frame;        // FrameReady
    std::string message;  // Error
  };

  static std::optional<Phase> Next(Phase from, Event event);
  static void AdjustSilentPreparations(int change);
  bool Apply(Event event);
  bool IsCurrent(uint64_t playback) const;
  static void PostTo(EventQueue& events, const std::weak_ptr<Link>& link, uint64_t playback,
                     std::function<void(VideoPlayer&)> action);
  const MediaInfo& Info() const;
  bool HasSource() const;
  void EndPlayback();
  void Fail(const std::string& message, bool post);
  void Post(PendingEvent event);
  std::function<void(SessionEvent)> SessionSink();
  void OnSessionEvent(const SessionEvent& event);
  void StartPlaying();
  void Seek(int64_t frame, bool notify);
  bool WaitsForFrames() const;
  void AdvanceClock();
  bool CurrentFront(FrameInfo& front);
  void TryCompletePrepare();
  void TryCompleteSeek(bool wait);
  void PresentDueFrame(bool wait);
  void CheckEnd(bool wait);
  void RequestNextFrame();
  void Present(DecodedFrame& decoded);
  void Write(const AVFrame& frame, Texture& target);
  void Rewrite(VideoTexture& texture);
  void PrepareDrawSize(const AVFrame& frame);
  Texture* OutputTexture();
  void ApplyMaterial();
  void Send(const PendingEvent& event);
  void EmitPending();

  // Source and settings.
  VideoSource _source = VideoSource::Url;
  std::shared_ptr<VideoClip> _clip;
  std::string _url;
  bool _looping = false;

  std::shared_ptr<Link> _link;
  std::unique_ptr<FrameConverter> _converter;
  std::shared_ptr<VideoTexture> _texture;  // kept across playbacks
  Phase _phase = Phase::Idle;
  std::unique_ptr<Playback> _playback;  // null exactly when Idle
  uint64_t _playbacks = 0;              // playbacks begun so far; names each one

  // The counters of the last Prepare's playback; they stay readable after it ended.
  uint64_t _presentedFrames = 0;
  uint64_t _droppedFrames = 0;
};

}  // namespace engine
