/*
 * Pairs each scene name with the function that builds it, so the scene manager can make scenes by
 * name.
 */
#include "screens/scenes/SceneRegistry.h"

#include "screens/scenes/LogoScene.h"
#include "screens/scenes/PlayScene.h"

namespace UXUI {

void RegisterScenes(engine::SceneManager& scenes) {
  scenes.Register(LogoScene::kFirstScene, &LogoScene::BuildFirst);
  scenes.Register(LogoScene::kSecondScene, &LogoScene::BuildSecond);
  scenes.Register(PlayScene::kName, &PlayScene::Build);
}

}  // namespace UXUI
