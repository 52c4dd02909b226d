// The desktop keys against the built play scene: a key held for several frames acts once, on
// the active layout's own buttons, whether the controls are shown or hidden, and shows them;
// with the lock on every key but Escape is ignored, and the lock outlives the way back to the
// list and the next choice.

#include <gtest/gtest.h>

#include <string>

#include "support/app/SceneFixture.h"
#include "app/core/DesktopKeys.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Text.h"
#include "screens/BaseContentsUI.h"
#include "screens/VideoPlayerBackground.h"
#include "services/AdsControl.h"
#include "video/VideoPlayerManager.h"

namespace scenes_test {

using testing_support::SceneTest;

namespace {

using engine::KeyCode;

class DesktopKeysTest : public SceneTest {
 protected:
  // As the app does: the keys live on an object of their own that survives scene loads.
  DesktopKeysTest() {
    engine::SceneObject& keys = engine::SceneObject::Create("DesktopKeys");
    keys.AddComponent<app::DesktopKeys>();
    keys.SetKeepAcrossScenes();
    Load("PlayScene");
  }

  // A tap where nothing but the picture's touch surface is.
  void TapPicture() {
    engine::Vector2 at{200, 540};
    Frame({Down(at), Up(at)});
  }

  static UXUI::VideoPlayerBackground& Background() {
    return *engine::FindObjectOfType<UXUI::VideoPlayerBackground>();
  }
  static UXManager::VideoPlayerManager& Player() { return *UXManager::VideoPlayerManager::Instance(); }
  bool ListShown() { return UXUI::AdsControl::Instance()->bSelectListPopup; }
  int LinesWith(const std::string& part) {
    int count = 0;
    for (const std::string& text : log.Texts()) {
      count += text.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
  }

  // Episode 5 (half a second long) playing, its controls shown.
  void Pick() {
    Click("ModifyScreenRate.OnListClick", "5");
    ASSERT_TRUE(WaitUntilPlaying());
  }
};

TEST_F(DesktopKeysTest, AHeldKeyActsOnceOnTheActiveLayoutWithTheControlsShownOrHidden) {
  Pick();
  TapPicture();
  ASSERT_FALSE(Shown("ControlPanel")) << "a tap on shown controls hides them";

  HoldKey(KeyCode::Space);
  EXPECT_TRUE(Player().IsPaused()) << "held six frames, Space paused once";
  EXPECT_EQ(LinesWith("desktop key space"), 1);
  EXPECT_TRUE(log.Contains("desktop key space: UIVideoComponent.onPlay on 'PauseButton'"));
  EXPECT_TRUE(Shown("ControlPanel")) << "the key shows the controls as a tap would";
  EXPECT_TRUE(Shown("PlayButton"));
  EXPECT_TRUE(Shown("PausedSign"));

  // F: the full-screen layout, and the window with it; its own play button shows the pause.
  HoldKey(KeyCode::F);
  EXPECT_TRUE(Background().getFull());
  EXPECT_TRUE(engine::Graphics::Current()->fullscreen());
  EXPECT_TRUE(Shown("PlayButtonFull"));
  EXPECT_FALSE(Shown("PauseButtonFull"));
  EXPECT_EQ(TextOf("TitleFull"), TextOf("Title"));

  HoldKey(KeyCode::Home);
  EXPECT_TRUE(log.Contains("desktop key home: seek to the start"));
  HoldKey(KeyCode::MediaPlayPause);
  EXPECT_TRUE(Player().IsPlaying());
  EXPECT_TRUE(Shown("PauseButtonFull"));
  EXPECT_FALSE(Shown("PausedSign"));

  // End: the end of the episode, which hands over to the list; there the keys leave the list alone.
  HoldKey(KeyCode::End);
  ASSERT_TRUE(RunUntil([&] { return ListShown(); }));
  HoldKey(KeyCode::Space);
  EXPECT_TRUE(log.Contains("desktop key space: ignored"));
  EXPECT_TRUE(Background().getFull()) << "the layout outlives the list";
}

TEST_F(DesktopKeysTest, WithTheLockOnOnlyEscapeActsAndTheLockOutlivesTheListAndTheNextChoice) {
  Pick();
  HoldKey(KeyCode::Space);
  ASSERT_TRUE(Player().IsPaused());
  Click("BaseContentsUI.OnLock");
  ASSERT_TRUE(engine::FindObjectOfType<UXUI::BaseContentsUI>()->locked());

  for (KeyCode key : {KeyCode::Space, KeyCode::MediaPlayPause, KeyCode::RightArrow, KeyCode::F, KeyCode::End,
                      KeyCode::MediaNext}) {
    HoldKey(key);
  }
  EXPECT_TRUE(Player().IsPaused());
  EXPECT_FALSE(Background().getFull());
  EXPECT_FALSE(ListShown());
  EXPECT_FALSE(Shown("ControlPanel"));
  EXPECT_EQ(LinesWith(": ignored"), 6);

  HoldKey(KeyCode::Escape);
  EXPECT_TRUE(ListShown()) << "the back key is the way out, lock or not";
  Pick();
  EXPECT_FALSE(Shown("ControlPanel")) << "the new choice keeps the lock";
  EXPECT_FALSE(Shown("TopPanel"));
  EXPECT_TRUE(Shown("LockPanel"));
  EXPECT_TRUE(engine::FindObjectOfType<UXUI::BaseContentsUI>()->locked());
}

}  // namespace
}  // namespace scenes_test
