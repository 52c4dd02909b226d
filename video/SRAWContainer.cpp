#include "video/SRAWContainer.h"

#include "engine/core/Log.h"

namespace UXManager {

using engine::Log;

void SRAWContainer::Awake() {
  if (VideoPlayerManager* manager = VideoPlayerManager::Instance()) {
    manager->RegisterObserver(this);
  }
  Log::Info("S360Container Awake!!!");
}

void SRAWContainer::OnDestroy() {
  if (engine::SceneObject* videoComponent = _videoComponent.get()) {
    videoComponent->SetActive(false);
  }
  // At the end of the run the manager may be gone already; a new one is not made for this.
  if (VideoPlayerManager::CheckInstance()) {
    VideoPlayerManager* manager = VideoPlayerManager::Instance();
    manager->StopVideo();
    manager->UnregisterObserver(this);
  }
}

void SRAWContainer::VideoPlayerPrepare() { Log::Info("VideoPlayerPrepare!!!"); }

void SRAWContainer::VideoPlayerPlay() {
  Log::Info("VideoPlayerPlay!!!");
  if (engine::RawImage* rawImage = _rawImage.get()) {
    rawImage->SetEnabled(true);
  }
  if (engine::SceneObject* videoComponent = _videoComponent.get()) {
    videoComponent->SetActive(true);
  }
  if (engine::SceneObject* extraComponent = _extraComponent.get()) {
    extraComponent->SetActive(true);
  }
}

}  // namespace UXManager
