#pragma once
// UXManager::VideoPlayerController: the screens' entry point for starting a video, and the holder
// of the current catalogue number (a static shared by the whole app, never range-checked).
// It hands a clip or a contents path to SRAWManager with forwarding callbacks that read the
// controller's callbacks when they run, so a report always reaches the callbacks of the latest
// PlayVideo.
//
// Main thread only; the forwarders run on whatever thread SRAWManager reports on (a worker for a
// .mpu file that cannot be read or saved).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Behaviour.h"
#include "foundation/ComponentMembers.h"

namespace engine {
class VideoClip;
}

namespace UXManager {

class VideoPlayerController : public engine::Behaviour {
 public:
  using LoadedCallback = std::function<void(bool loaded)>;
  using CompletedCallback = std::function<void()>;

  VideoPlayerController();
  VideoPlayerController(const VideoPlayerController& other);
  ENGINE_CLONEABLE(VideoPlayerController)

  // The current catalogue number (0 the trailer, 1..13 the episodes, 14 the movie).
  static inline int32_t _curVideoNumber = 0;

  void setVideoNumber(int32_t num) { _curVideoNumber = num; }
  int32_t getVideoNumber() const { return _curVideoNumber; }

  // Plays a contents file; either callback may be empty.
  void PlayVideo(const std::string& videoFilePath, LoadedCallback loadedCallback, CompletedCallback completedCallback);
  // Plays a packaged clip; either callback may be empty.
  void PlayVideo(std::shared_ptr<engine::VideoClip> videoClip, LoadedCallback loadedCallback,
                 CompletedCallback completedCallback);

  // Set by the scene builder or by the last play.
  std::string _videoFilePath;
  std::shared_ptr<engine::VideoClip> _videoClip;

  UX_MEMBERS(VideoPlayerController, void, UX_FIELD(_curVideoNumber), UX_FIELD(_videoFilePath), UX_FIELD(_videoClip));

 private:
  // The caller's callbacks of the last play; shared with the forwarders, which may outlive the
  // controller and run on a worker.
  struct Callbacks {
    std::mutex lock;  // guards both callbacks
    LoadedCallback _loadedCallback;
    CompletedCallback _completedCallback;
  };

  void StoreCallbacks(LoadedCallback loadedCallback, CompletedCallback completedCallback);
  LoadedCallback ForwardLoaded() const;
  CompletedCallback ForwardCompleted() const;

  std::shared_ptr<Callbacks> _callbacks;
};

}  // namespace UXManager
