#pragma once
// UXUI::VideoPlayerTest: makes the scene's VideoPlayerController from the packaged template
// "VideoPlayer/VideoPlayer" when it starts, and publishes it in `controller`, where the player
// overlays find it. The template is registered by RegisterVideoTemplates (VideoTemplates.h).
// Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "foundation/ComponentMembers.h"
#include "video/VideoPlayerController.h"

namespace UXUI {

class VideoPlayerTest : public engine::Behaviour {
 public:
  ENGINE_CLONEABLE(VideoPlayerTest)

  static constexpr const char* kTemplate = "VideoPlayer/VideoPlayer";

  // The controller made at start; empty before that (and once its scene is gone).
  static inline engine::Ref<UXManager::VideoPlayerController> controller;

  UX_MEMBERS(VideoPlayerTest, void, UX_FIELD(controller));

 protected:
  void Start() override;
};

}  // namespace UXUI
