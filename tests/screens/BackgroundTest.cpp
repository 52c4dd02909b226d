// The background: identity texts, the back key from the player to the list, the exit question
// with No and Yes, and the end of an episode returning to the list in both layouts.

#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "video/VideoPlayerController.h"

namespace screens_test {
namespace {

class BackgroundTest : public ScreensTest {
 protected:
  static UXManager::VideoPlayerManager& Manager() { return *UXManager::VideoPlayerManager::Instance(); }
};

TEST_F(BackgroundTest, TheBackKeyReturnsToTheListAndThereAsksBeforeQuitting) {
  BuildPlayScene();
  EXPECT_EQ(TextOf("AndroidId"), "0123456789abcdef");
  EXPECT_EQ(TextOf("Udid"), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(TextOf("ToastText"), "Do you want to exit the app?");

  list->OnListClick(4);
  ASSERT_TRUE(RunUntil([&] { return video->playing(); }, 0.0)) << "the start reaches the component";
  BackKey();
  EXPECT_TRUE(Shown("List"));
  EXPECT_TRUE(ads->bSelectListPopup);
  EXPECT_FALSE(video->playing());
  EXPECT_FALSE(Manager().IsPlaying()) << "the episode pauses";
  EXPECT_FALSE(Shown("ExitToast"));

  BackKey();
  EXPECT_TRUE(Shown("ExitToast"));
  EXPECT_TRUE(background->getExitPopup());
  overlay->OnPrevButton();
  EXPECT_EQ(UXManager::VideoPlayerController::_curVideoNumber, 4) << "guarded while the question is open";
  BackKey();
  EXPECT_FALSE(Shown("ExitToast"));
  EXPECT_FALSE(background->getExitPopup());

  BackKey();
  background->ExitNoBtn();
  EXPECT_FALSE(Shown("ExitToast"));
  EXPECT_FALSE(background->getExitPopup());
  EXPECT_TRUE(quitter.codes().empty());

  BackKey();
  background->ExitYesBtn();
  EXPECT_EQ(quitter.codes(), std::vector<int>{0});
}

TEST_F(BackgroundTest, TheBackKeyInFullScreenKeepsTheLayoutForTheNextChoice) {
  BuildPlayScene();
  list->OnListClick(4);
  ASSERT_TRUE(RunUntil([&] { return video->playing() && videoFull->playing(); }, 0.0));
  Wait(3.2);  // the windowed controls hide
  video->onFullScreen();
  ASSERT_FALSE(overlay->openUIComponents());
  ASSERT_FALSE(overlayFull->openUIComponents());
  BackKey();
  EXPECT_TRUE(overlayFull->openUIComponents()) << "the full-screen overlay went back to the list";
  EXPECT_FALSE(overlay->openUIComponents());
  EXPECT_TRUE(Shown("List"));
  EXPECT_FALSE(Manager().IsPlaying());
  EXPECT_FALSE(videoFull->playing()) << "the full-screen component paused it";
  EXPECT_TRUE(background->getFull());
  EXPECT_TRUE(ads->bCurScreen);
}

TEST_F(BackgroundTest, TheEndOfAnEpisodeReturnsToTheListWithThePlayButtonAndTheNextChoicePlaysWithPause) {
  BuildPlayScene();
  for (bool full : {false, true}) {
    std::string suffix = full ? "Full" : "";
    if (full) {
      video->onFullScreen();
    }
    list->OnListClick(full ? 14 : 0);
    ASSERT_TRUE(WaitUntilPlaying());
    Obj("Play" + suffix).SetActive(false);  // as while the episode plays
    Obj("Pause" + suffix).SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return Shown("List"); }, 0.25)) << suffix;
    EXPECT_TRUE(ads->bSelectListPopup) << suffix;
    EXPECT_TRUE(Shown("Play" + suffix)) << suffix;
    EXPECT_FALSE(Shown("Pause" + suffix)) << suffix;
    EXPECT_FALSE(full ? videoFull->playing() : video->playing()) << "VideoPlayerDone came first";

    // The next choice plays at once: its button is pause, not the play button the end left up.
    list->OnListClick(3);
    EXPECT_FALSE(Shown("Play" + suffix)) << suffix;
    EXPECT_TRUE(Shown("Pause" + suffix)) << suffix;
    ASSERT_TRUE(WaitUntilPlaying());
    EXPECT_TRUE(Manager().IsPlaying()) << suffix;
  }
  EXPECT_TRUE(Shown("Pause")) << "the windowed buttons were left alone in full screen";
}

}  // namespace
}  // namespace screens_test
