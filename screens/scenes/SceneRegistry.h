#pragma once
// UXUI::RegisterScenes: registers the app's scenes with the scene manager, each by the name the
// app loads it by: "LogoScene_1" (the first scene), "LogoScene_2" and "PlayScene". The scenes
// load packaged templates ("VideoPlayer/VideoPlayer", UXManager::RegisterVideoTemplates) and
// clips through the resource loader; both are set up by the app before the first scene loads.

#include "engine/core/SceneManager.h"

namespace UXUI {

// Main thread only.
void RegisterScenes(engine::SceneManager& scenes);

}  // namespace UXUI
