#pragma once
// UXUI::PlayScene: the builder of "PlayScene", the episode list and the player.
//
// Build order, which is also the order in which the components wake:
//   1. AdsControl, first: the screens read its Instance (the language, the list flag) when
//      they wake.
//   2. VideoPlayerTest, which makes the VideoPlayerController from its template at start.
//   3. The canvases and their objects: the player in both layouts (PlayerBuilder), the episode
//      list over it (EpisodeListBuilder) and the popups over everything (PopupBuilder).
//   4. The screens' components with their scene fields: the contents player's container, the two
//      video components, the two overlays, the player background, the seek bar, the list.
//   5. The buttons, each bound to its handlers by name.
//   6. The end-of-episode hand-off, installed into the video manager.
//
// Main thread only.

#include "engine/core/Scene.h"

namespace UXUI {

class PlayScene {
 public:
  PlayScene() = delete;

  static constexpr const char* kName = "PlayScene";

  // Main thread only; the scene builder (SceneManager::Register).
  static void Build(engine::Scene& scene);
};

}  // namespace UXUI
