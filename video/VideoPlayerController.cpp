/*
 * Starts videos through SRAWManager and passes its reports back to the caller. PlayVideo records
 * the source, puts the caller's callbacks in a shared block and hands over two forwarders that
 * look in that block when they run. A report from an earlier play therefore reaches the newest
 * callbacks.
 */
#include "video/VideoPlayerController.h"

#include <utility>

#include "video/SRAWManager.h"

namespace UXManager {

// Both constructors fill _callbacks, so the other methods use it without a null check.
VideoPlayerController::VideoPlayerController() : _callbacks(std::make_shared<Callbacks>()) {}

// A copy starts with no callbacks of its own.
VideoPlayerController::VideoPlayerController(const VideoPlayerController& other)
    : engine::Behaviour(other),
      _videoFilePath(other._videoFilePath),
      _videoClip(other._videoClip),
      _callbacks(std::make_shared<Callbacks>()) {}

void VideoPlayerController::StoreCallbacks(LoadedCallback loadedCallback, CompletedCallback completedCallback) {
  // A forwarder may be reading on another thread while these are replaced.
  std::lock_guard guard(_callbacks->lock);
  _callbacks->_loadedCallback = std::move(loadedCallback);
  _callbacks->_completedCallback = std::move(completedCallback);
}

VideoPlayerController::LoadedCallback VideoPlayerController::ForwardLoaded() const {
  // Captures the shared block and not this, so the forwarder still works after the controller is
  // gone.
  return [callbacks = _callbacks](bool loaded) {
    LoadedCallback call;
    {
      std::lock_guard guard(callbacks->lock);
      call = callbacks->_loadedCallback;
    }
    // Called with the lock released: a callback that starts another PlayVideo takes the same
    // non-recursive mutex.
    if (call) {
      call(loaded);
    }
  };
}

VideoPlayerController::CompletedCallback VideoPlayerController::ForwardCompleted() const {
  return [callbacks = _callbacks] {
    CompletedCallback call;
    {
      std::lock_guard guard(callbacks->lock);
      call = callbacks->_completedCallback;
    }
    if (call) {
      call();
    }
  };
}

void VideoPlayerController::PlayVideo(const std::string& videoFilePath, LoadedCallback loadedCallback,
                                      CompletedCallback completedCallback) {
  _videoFilePath = videoFilePath;
  // Stored before PlayContents, so even a report made during that call finds the new callbacks.
  StoreCallbacks(std::move(loadedCallback), std::move(completedCallback));
  SRAWManager::Instance()->PlayContents(videoFilePath, ForwardLoaded(), ForwardCompleted());
}

void VideoPlayerController::PlayVideo(std::shared_ptr<engine::VideoClip> videoClip, LoadedCallback loadedCallback,
                                      CompletedCallback completedCallback) {
  _videoClip = videoClip;
  StoreCallbacks(std::move(loadedCallback), std::move(completedCallback));
  SRAWManager::Instance()->PlayContents(std::move(videoClip), ForwardLoaded(), ForwardCompleted());
}

}  // namespace UXManager
