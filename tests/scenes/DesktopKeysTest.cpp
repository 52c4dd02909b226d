// The desktop keys against the built play scene: every handler their table names is a button
// that the scene binds and shows in one of the layouts, each key presses the shown layout's
// button, and Escape reaches the back key's way to the list and the exit question.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "SceneFixture.h"
#include "app/core/ComponentFinder.h"
#include "app/core/DesktopKeys.h"
#include "screens/VideoPlayerBackground.h"
#include "services/AdsControl.h"
#include "video/VideoPlayerManager.h"

namespace scenes_test {
namespace {

class DesktopKeysTest : public SceneTest {
 protected:
  // As the app does: the keys live on an object of their own that survives scene loads.
  DesktopKeysTest() {
    engine::SceneObject& keys = engine::SceneObject::Create("DesktopKeys");
    keys.AddComponent<app::DesktopKeys>();
    keys.SetKeepAcrossScenes();
    Load("PlayScene");
  }

  // The table's handlers that a shown, reachable button of the scene is bound to now.
  static std::set<std::string> HandlersFoundNow() {
    std::set<std::string> found;
    for (const app::DesktopKeyBinding& binding : app::DesktopKeys::DefaultBindings()) {
      for (const std::string& handler : binding.handlers) {
        if (app::ComponentFinder::FindButton(handler, std::nullopt)) {
          found.insert(handler);
        }
      }
    }
    return found;
  }

  static UXUI::VideoPlayerBackground& Background() {
    return *engine::FindObjectOfType<UXUI::VideoPlayerBackground>();
  }
  static bool Playing() { return UXManager::VideoPlayerManager::Instance()->IsPlaying(); }
};

TEST_F(DesktopKeysTest, EveryHandlerOfTheTableIsABoundButtonInOneOfTheLayouts) {
  Click("ModifyScreenRate.OnListClick", "5");
  ASSERT_TRUE(WaitUntilPlaying());
  std::set<std::string> found = HandlersFoundNow();
  Click("UIVideoComponent.onFullScreen");
  ASSERT_TRUE(Background().getFull());
  found.merge(HandlersFoundNow());

  for (const app::DesktopKeyBinding& binding : app::DesktopKeys::DefaultBindings()) {
    EXPECT_NE(binding.key, engine::KeyCode::Escape) << "Escape is the screens' back key";
    for (const std::string& handler : binding.handlers) {
      EXPECT_TRUE(found.contains(handler)) << handler << " is no shown button of the play scene";
    }
  }
}

TEST_F(DesktopKeysTest, EachKeyPressesTheShownLayoutsButtonAndEscapeIsTheBackKey) {
  Click("ModifyScreenRate.OnListClick", "5");
  ASSERT_TRUE(WaitUntilPlaying());

  Key(engine::KeyCode::Space);
  EXPECT_FALSE(Playing());
  EXPECT_TRUE(Shown("PlayButton"));
  Key(engine::KeyCode::F);
  EXPECT_TRUE(Background().getFull());
  // The full-screen layout's own button, its pause one (each layout keeps its buttons), which
  // toggles the player back on.
  Key(engine::KeyCode::Space);
  EXPECT_TRUE(log.Contains("desktop key space: UIVideoComponentFull.onPlay on 'PauseButtonFull'"));
  EXPECT_TRUE(Playing());
  Key(engine::KeyCode::LeftArrow);
  EXPECT_TRUE(log.Contains("desktop key left: UIVideoComponentFull.OnBackward on 'BackwardButtonFull'"));
  Key(engine::KeyCode::F);
  EXPECT_FALSE(Background().getFull());

  // Escape in the player: back to the list; on the list: the exit question, then closed again.
  Key(engine::KeyCode::Escape);
  EXPECT_TRUE(UXUI::AdsControl::Instance()->bSelectListPopup);
  EXPECT_TRUE(Shown("SelectList"));
  Key(engine::KeyCode::Escape);
  EXPECT_TRUE(Background().getExitPopup());
  Key(engine::KeyCode::Escape);
  EXPECT_FALSE(Background().getExitPopup());
  EXPECT_FALSE(log.ContainsPart("desktop key escape")) << "no button answers Escape";
}

}  // namespace
}  // namespace scenes_test
