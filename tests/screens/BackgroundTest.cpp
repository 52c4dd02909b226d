// The background: identity texts, the back key from the player to the list and the exit question
// it opens there, and the end of an episode returning to the list in both layouts.

#include <gtest/gtest.h>

#include "screens/BaseContentsUI.h"
#include "screens/BaseContentsUIFull.h"
#include "screens/UIVideoComponent.h"
#include "screens/UIVideoComponentFull.h"
#include "screens/VideoPlayerBackground.h"
#include "services/AdsControl.h"
#include "support/app/SceneFixture.h"
#include "video/VideoPlayerController.h"
#include "video/VideoPlayerManager.h"

namespace screens_test {
namespace {

class BackgroundTest : public testing_support::SceneTest {
 protected:
  BackgroundTest() : SceneTest(1920, 1080, Clips::TenSeconds) { Load("PlayScene"); }

  static UXManager::VideoPlayerManager& Manager() { return *UXManager::VideoPlayerManager::Instance(); }
  static UXUI::VideoPlayerBackground& Background() { return The<UXUI::VideoPlayerBackground>(); }
};

// The exit question's Yes and No, pressed where they show, are PlaySceneTest's.
TEST_F(BackgroundTest, TheBackKeyReturnsToTheListAndThereAsksBeforeQuitting) {
  EXPECT_EQ(TextOf("AndroidId"), "0123456789abcdef");
  EXPECT_EQ(TextOf("DeviceId"), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(TextOf("ExitText"), "Do you want to exit the app?");

  auto& video = The<UXUI::UIVideoComponent>();
  ChooseEntry(4);
  ASSERT_TRUE(RunUntil([&] { return video.playing(); }, 0.0)) << "the start reaches the component";
  BackKey();
  EXPECT_TRUE(Shown("SelectList"));
  EXPECT_TRUE(The<UXUI::AdsControl>().bSelectListPopup);
  EXPECT_FALSE(video.playing());
  EXPECT_FALSE(Manager().IsPlaying()) << "the episode pauses";
  EXPECT_FALSE(Shown("ExitPopup"));

  BackKey();
  EXPECT_TRUE(Shown("ExitPopup"));
  EXPECT_TRUE(Background().getExitPopup());
  // The question covers the player; a script or a key may still reach the overlay's handlers.
  The<UXUI::BaseContentsUI>().OnPrevButton();
  EXPECT_EQ(UXManager::VideoPlayerController::_curVideoNumber, 4) << "guarded while the question is open";
  BackKey();
  EXPECT_FALSE(Shown("ExitPopup"));
  EXPECT_FALSE(Background().getExitPopup());
  EXPECT_TRUE(quitter.codes().empty());
}

TEST_F(BackgroundTest, TheBackKeyInFullScreenKeepsTheLayoutForTheNextChoice) {
  auto& overlay = The<UXUI::BaseContentsUI>();
  auto& overlayFull = The<UXUI::BaseContentsUIFull>();
  auto& videoFull = The<UXUI::UIVideoComponentFull>();
  ChooseEntry(4);
  ASSERT_TRUE(RunUntil([&] { return The<UXUI::UIVideoComponent>().playing() && videoFull.playing(); }, 0.0));
  ASSERT_TRUE(PressPicture("btn_fullscreen_enter"));
  Wait(3.2);  // the full-screen controls hide
  ASSERT_FALSE(overlay.openUIComponents());
  ASSERT_FALSE(overlayFull.openUIComponents());
  ASSERT_FALSE(Shown("ControlPanelFull"));
  BackKey();
  // The full-screen overlay went back to the list: its controls are up again under it (the
  // frame after, they are shown and its flag is down, so the next tap restarts their time).
  EXPECT_TRUE(Shown("ControlPanelFull"));
  EXPECT_TRUE(Shown("TopPanelFull"));
  EXPECT_FALSE(overlay.openUIComponents()) << "the windowed overlay is left alone";
  EXPECT_TRUE(Shown("SelectList"));
  EXPECT_FALSE(Manager().IsPlaying());
  EXPECT_FALSE(videoFull.playing()) << "the full-screen component paused it";
  EXPECT_TRUE(Background().getFull());
  EXPECT_TRUE(The<UXUI::AdsControl>().bCurScreen);
}

// PlaySceneTest sees the play button come back at the end; here the next choice's button.
TEST_F(BackgroundTest, TheEndOfAnEpisodeReturnsToTheListWithThePlayButtonAndTheNextChoicePlaysWithPause) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full screen" : "windowed");
    const std::string play = full ? "PlayButtonFull" : "PlayButton";
    const std::string pause = full ? "PauseButtonFull" : "PauseButton";
    if (full) {
      ASSERT_TRUE(PressPicture("btn_fullscreen_enter"));  // over the episode chosen last
      BackKey();
    }
    ChooseEntry(full ? 14 : 0);
    ASSERT_TRUE(WaitUntilPlaying());
    EXPECT_FALSE(Obj(play).activeSelf());
    EXPECT_TRUE(Obj(pause).activeSelf());
    ASSERT_TRUE(RunUntil([&] { return Shown("SelectList"); }, 0.25));
    EXPECT_TRUE(The<UXUI::AdsControl>().bSelectListPopup);
    EXPECT_TRUE(Obj(play).activeSelf());
    EXPECT_FALSE(Obj(pause).activeSelf());
    EXPECT_FALSE(full ? The<UXUI::UIVideoComponentFull>().playing() : The<UXUI::UIVideoComponent>().playing())
        << "VideoPlayerDone came first";

    // The next choice plays at once: its button is pause, not the play button the end left up.
    ChooseEntry(3);
    EXPECT_FALSE(Obj(play).activeSelf());
    EXPECT_TRUE(Obj(pause).activeSelf());
    ASSERT_TRUE(WaitUntilPlaying());
    EXPECT_TRUE(Manager().IsPlaying());
  }
  EXPECT_TRUE(Obj("PauseButton").activeSelf()) << "the windowed buttons were left alone in full screen";
}

}  // namespace
}  // namespace screens_test
