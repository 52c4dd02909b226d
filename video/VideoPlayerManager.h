#pragma once
// UXManager::VideoPlayerManager: the one place that drives the engine's video player. It takes a
// source (a path or URL, or a packaged clip) and a render target (a raw image, a 3D object's
// material or a skybox material), prepares the player in a routine resumed once per frame,
// starts it and reports the playback events to its observers.
//
// Sections of this header:
//   1. Types            RenderType, Observer, the extension and header constants
//   2. Observers        RegisterObserver, UnregisterObserver
//   3. Playing          the six PlayVideo forms
//   4. Control          StopVideo, Release, Pause, Play, TogglePlayback, SetAutoRemoveFile
//   5. Seeking          by frames, by a rate, by seconds
//   6. Getters          frames, length, progress, time codes
//   7. Hand-off         the end-of-episode callback that the screens install
//
// Notifications go to the observers in registration order. The observer list is an
// engine::Signal (engine/core/Signal.h) and follows its rules: an observer may register or
// unregister (itself or another) inside a notification; one registered then is first notified
// by the next notification, one unregistered is not called from then on (so an observer leaving
// inside one does not stop the observers after it). An observer that has been destroyed is never
// called, even if it forgot to unregister; one that throws is logged and the others still hear.
//
// Rates and frame counts that are zero, NaN or infinite (before the first preparation, a video
// of no length) are refused or clamped before they become frame numbers or whole seconds.
//
// Main thread only, every member.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Signal.h"
#include "engine/media/VideoPlayer.h"
#include "foundation/SingletonSceneObject.h"

namespace engine {
class Material;
class RawImage;
class RenderTexture;
class SceneObject;
class VideoClip;
}  // namespace engine

namespace UXManager {

class VideoPlayerManager : public UXCommon::SingletonSceneObject<VideoPlayerManager> {
 public:
  using RequiredComponents = engine::ComponentList<engine::VideoPlayer>;

  // ---- 1. types ----

  // Where the picture of the current play goes.
  enum class RenderType : int32_t {
    Skybox = 0,        // a caller's material receives a render texture
    CameraObject = 1,  // the material of a 3D object's mesh renderer receives a render texture
    RawImage = 2,      // a raw image shows the player's own output texture
  };

  // The playback events, in slot order. Observers are not owned by the manager.
  class Observer {
   public:
    Observer() = default;
    // A copy is a different observer, registered nowhere.
    Observer(const Observer&) : Observer() {}
    Observer& operator=(const Observer&) { return *this; }
    virtual ~Observer() = default;

    virtual void VideoPlayerPrepare() = 0;
    virtual void VideoPlayerPlay() = 0;
    virtual void VideoPlayerDone() = 0;
    virtual void VideoPlayerPause(bool pause) = 0;
    virtual void VideoPlayerStop() = 0;
    virtual void VideoPlayerError(const std::string& message) = 0;

   private:
    friend class VideoPlayerManager;
    // Lives exactly as long as the observer; the manager skips an observer whose token is gone.
    std::shared_ptr<const int> _observerToken = std::make_shared<const int>(0);
  };

  static constexpr std::string_view Mp4Extension = ".mp4";
  static constexpr std::string_view MpuExtension = ".mpu";
  static constexpr std::array<std::string_view, 2> SupportVideoExtensions{Mp4Extension, MpuExtension};
  // Bytes of the header in front of the MP4 data of a .mpu file.
  static constexpr int32_t SkipMpuHeader = 512;

  VideoPlayerManager() = default;
  VideoPlayerManager(const VideoPlayerManager&) = delete;
  VideoPlayerManager& operator=(const VideoPlayerManager&) = delete;

  // ---- 2. observers ----

  // Appends `observer`; false, and no change, when it is already registered.
  bool RegisterObserver(Observer* observer);
  // Removes `observer` when it is registered; otherwise nothing.
  void UnregisterObserver(Observer* observer);

  // ---- 3. playing ----

  void PlayVideo(const std::string& filePath, bool loop, engine::RawImage* rawImage, bool autoPlay);
  void PlayVideo(std::shared_ptr<engine::VideoClip> videoClip, bool loop, engine::RawImage* rawImage,
                 bool autoPlay);
  void PlayVideo(const std::string& filePath, bool loop, engine::SceneObject* sceneObject, bool autoPlay);
  void PlayVideo(std::shared_ptr<engine::VideoClip> videoClip, bool loop, engine::SceneObject* sceneObject,
                 bool autoPlay);
  void PlayVideo(const std::string& filePath, bool loop, std::shared_ptr<engine::Material> material,
                 bool autoPlay);
  void PlayVideo(std::shared_ptr<engine::VideoClip> videoClip, bool loop,
                 std::shared_ptr<engine::Material> material, bool autoPlay);

  // ---- 4. control ----

  // Stops a playing video; a paused or idle one is left alone.
  void StopVideo();
  void Release() { StopVideo(); }
  void Pause();
  void Play();
  void TogglePlayback();
  void SetAutoRemoveFile(bool autoRemoveFile) { _autoRemoveFile = autoRemoveFile; }
  // The engine's end-of-video handler; public, but only the engine calls it.
  void VideoPlayerEnd(engine::VideoPlayer& videoPlayer);

  // ---- 5. seeking (positions are frame indices) ----

  void SeekForward(float amount);
  void SeekBackward(float amount);
  // `seek` is a rate of the whole video, clamped to 0..1.
  void Seek(float seek);
  // Moves by `seconds` (may be negative) from the current time.
  void SeekBySeconds(int seconds);

  // ---- 6. getters ----

  int64_t GetCurrentFrame() const;
  uint64_t GetTotalFrames() const { return _totalFrameCount; }
  double GetTotalLength() const { return _totalLength; }  // seconds
  // Whole seconds of the prepared video; 0 when its frame rate is unknown.
  int32_t GetDuration() const;
  // Current frame over the frame count; no finite value before the first preparation.
  float GetProgress() const;
  float GetCurrentSeekRate() const { return GetProgress(); }
  bool IsPlaying() const;
  // A prepared video that does not play: paused, or ended and not started again.
  bool IsPaused() const;
  std::string GetTimecode() const;
  std::string GetTotalTimecode() const;
  // "MM:SS" of `seconds` (minutes not wrapped into hours); "00:00" for a negative or non-finite
  // time.
  static std::string FormatTimecode(double seconds);
  // The URL a path-based play hands to the player: unchanged for http and file:// sources,
  // else "file://" + path with its '%' signs escaped as "%25" (any other path reads as it is).
  static std::string GetFilePath(const std::string& filePath);
  const std::string& filePath() const { return _filePath; }
  RenderType renderType() const { return _renderType; }

  // Deletes the file behind the current path when it is marked for removal.
  void RemoveFile();

  // ---- 7. hand-off ----

  // Called at the end of a video that does not loop, after VideoPlayerDone (the screens show the
  // episode list again). Nothing until it is set; an empty function clears it.
  static void SetEndOfEpisodeHandler(std::function<void()> handler);

 protected:
  void Awake() override;

 private:
  struct ObserverEntry {
    Observer* observer;
    engine::ConnectionId connection;  // of _observers
  };

  // What one PlayVideo call plays, and where it shows it.
  using Source = std::variant<std::string, std::shared_ptr<engine::VideoClip>>;
  using Target = std::variant<engine::RawImage*, engine::SceneObject*, std::shared_ptr<engine::Material>>;
  // The log lines a PlayVideo form writes between its steps; empty ones are not written.
  struct PlayLogLines {
    std::string afterStop{};
    std::string afterStart{};
    std::string afterRoutine{};
  };
  void PlaySequence(Source source, Target target, bool loop, bool autoPlay, const PlayLogLines& lines);
  void StoreTarget(Target target);
  void StorePath(const std::string& filePath);
  void StoreClip(std::shared_ptr<engine::VideoClip> videoClip);
  void StoreObject(engine::SceneObject* sceneObject);
  void StartPlay(bool loop, bool autoPlay);
  void SetUrl();
  engine::Routine _PlayVideo();
  void SetTargetTexture();
  void SetRenderTexture(const std::shared_ptr<engine::Material>& material,
                        const std::shared_ptr<engine::RenderTexture>& renderTexture);
  void DestroyRenderTexture();
  void SeekToFrame(float frame);
  // `call` for every live observer, in registration order (the rules at the top).
  void Notify(const std::function<void(Observer&)>& call);

  void VideoPlayerPrepared(engine::VideoPlayer& videoPlayer);
  void VideoPlayerStarted(engine::VideoPlayer& videoPlayer);
  void VideoPlayerError(engine::VideoPlayer& videoPlayer, const std::string& message);
  void VideoSeekCompleted(engine::VideoPlayer& videoPlayer);
  void VideoFrameReady(engine::VideoPlayer& videoPlayer, int64_t frame);

  static std::function<void()>& EndOfEpisodeHandler();

  // Each registered observer, as a connection bound to its token.
  engine::Signal<const std::function<void(Observer&)>&> _observers;
  std::vector<ObserverEntry> _observerEntries;
  engine::Ref<engine::VideoPlayer> _videoPlayer;
  std::string _filePath;
  bool _loop = false;
  engine::VideoRenderMode _videoRenderMode = engine::VideoRenderMode::RenderTexture;
  std::shared_ptr<engine::RenderTexture> _renderTexture;
  std::shared_ptr<engine::Material> _material;
  engine::Ref<engine::SceneObject> _3dObject;
  engine::Ref<engine::RawImage> _rawImage;
  std::shared_ptr<engine::VideoClip> _videoClip;
  uint64_t _totalFrameCount = 0;  // frames of the prepared video
  double _totalLength = 0;        // seconds of the prepared video
  bool _autoPlay = true;
  RenderType _renderType = RenderType::RawImage;
  bool _autoRemoveFile = false;

  engine::RoutineHandle _prepareRoutine;
  std::vector<engine::Subscription> _subscriptions;  // the player's six events
};

}  // namespace UXManager
