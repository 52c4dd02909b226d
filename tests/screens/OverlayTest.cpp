// The windowed overlay: controls that hide themselves, taps on the picture, the lock, previous and
// next with wrap-around, and the sibling-app offer at the last episode with its guard; buttons
// are pressed where their pictures show.

#include <gtest/gtest.h>

#include <vector>

#include "engine/data/Config.h"
#include "screens/BaseContentsUI.h"
#include "screens/BaseContentsUIFull.h"
#include "screens/UIVideoComponent.h"
#include "screens/VideoPlayerBackground.h"
#include "services/AdsControl.h"
#include "support/app/DrawnPicture.h"
#include "support/app/SceneFixture.h"
#include "video/VideoPlayerController.h"
#include "video/VideoPlayerManager.h"

namespace screens_test {
namespace {

using UXManager::VideoPlayerController;

class OverlayTest : public testing_support::SceneTest {
 protected:
  static constexpr const char* kSibling = "com.Tovikmoor.du02";

  OverlayTest() : SceneTest(1920, 1080, Clips::TenSeconds) { Load("PlayScene"); }

  static UXManager::VideoPlayerManager& Manager() { return *UXManager::VideoPlayerManager::Instance(); }
  static UXUI::BaseContentsUI& Overlay() { return The<UXUI::BaseContentsUI>(); }
  static UXUI::VideoPlayerBackground& Background() { return The<UXUI::VideoPlayerBackground>(); }

  // Starts list entry `number` and waits until it plays, from the list or from an episode.
  void Start(int number) {
    if (!Shown("SelectList")) {
      BackKey();
    }
    ChooseEntry(number);
    ASSERT_TRUE(WaitUntilPlaying());
  }

  // The controls, the top and lock panels and the backdrop, shown or hidden together.
  void ExpectControls(bool shown, const char* when) {
    for (const char* name : {"ControlPanel", "TopPanel", "LockPanel", "BlackBG"}) {
      EXPECT_EQ(Shown(name), shown) << name << " " << when;
    }
  }

  // Where picture `art` shows on the screen now; how many times it shows.
  std::vector<engine::Rect> Showing(const std::string& art) {
    std::vector<engine::Rect> shown;
    EXPECT_TRUE(testing_support::DrawnPicture::Find(*graphics, art, shown));
    return shown;
  }
};

TEST_F(OverlayTest, ControlsHideThreeSecondsAfterTheStartAndTapsShowAndHideThem) {
  Start(3);
  Wait(2.8);
  ExpectControls(true, "before 3 s");
  Wait(0.3);
  ExpectControls(false, "after 3 s");

  TapPicture();
  ExpectControls(true, "after a tap");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "ResetDisplayTime:: True"));
  Wait(1.5);
  ExpectControls(true, "1.5 s after the tap");
  TapPicture();
  ExpectControls(false, "after a second tap");

  TapPicture();
  Wait(2.8);
  ExpectControls(true, "2.8 s after a third tap");
  Wait(0.3);
  ExpectControls(false, "3.1 s after it");
}

TEST_F(OverlayTest, APausedEpisodeKeepsItsControlsUntilItPlaysAgain) {
  Start(3);
  ASSERT_TRUE(PressPicture("btn_pause"));
  ASSERT_TRUE(Manager().IsPaused());
  Wait(5);
  ExpectControls(true, "5 s into the pause");
  TapPicture();
  ExpectControls(true, "after a tap in the pause");
  TapPicture();
  ExpectControls(true, "after a second tap in the pause");

  ASSERT_TRUE(PressPicture("btn_play"));
  ASSERT_TRUE(WaitUntilPlaying());
  Wait(2.8);
  ExpectControls(true, "2.8 s after play");
  Wait(0.3);
  ExpectControls(false, "3.1 s after play");
}

TEST_F(OverlayTest, TheLockKeepsOnlyTheLockPanelUntilItIsHeldForTwoSeconds) {
  Start(3);
  EXPECT_EQ(Showing("btn_lock_off").size(), 1u);

  ASSERT_TRUE(PressPicture("btn_lock_off"));
  EXPECT_TRUE(Overlay().locked());
  EXPECT_TRUE(The<UXUI::BaseContentsUIFull>().locked());
  Frame();
  for (const char* name : {"ControlPanel", "TopPanel", "BlackBG"}) {
    EXPECT_FALSE(Shown(name)) << name;
  }
  EXPECT_TRUE(Shown("LockPanel"));
  const std::vector<engine::Rect> lock = Showing("btn_lock_on");
  ASSERT_EQ(lock.size(), 1u) << "the lock shows locked";

  // Taps show and hide the lock panel only.
  TapPicture();
  EXPECT_FALSE(Shown("LockPanel"));
  TapPicture();
  EXPECT_TRUE(Shown("LockPanel"));
  EXPECT_FALSE(Shown("ControlPanel"));
  EXPECT_FALSE(Shown("BlackBG"));

  // A press only tells how: the lock goes off by a hold of 2 s, which a short one is not.
  ASSERT_TRUE(PressPicture("btn_lock_on"));
  EXPECT_TRUE(Overlay().locked());
  EXPECT_TRUE(log.Contains("lock: hold to unlock"));
  const engine::Vector2 at = lock[0].center();
  Frame({Down(at)});
  Wait(1.2);
  EXPECT_NEAR(Overlay().unlockProgress(), 0.6, 0.06);
  Frame({Up(at)});
  Frame();
  EXPECT_TRUE(Overlay().locked());
  EXPECT_EQ(Overlay().unlockProgress(), 0) << "a hold let go starts again from nothing";

  Frame({Down(at)});
  Wait(2.1);
  EXPECT_FALSE(Overlay().locked());
  EXPECT_FALSE(The<UXUI::BaseContentsUIFull>().locked()) << "one lock for both layouts";
  Frame({Up(at)});  // its click
  EXPECT_FALSE(Overlay().locked()) << "the release that ends the hold does not lock again";
  EXPECT_EQ(Showing("btn_lock_off").size(), 1u);  // once the finger is off (a pressed button is tinted)
  // The controls come back at the unlock, for their full time from it.
  ExpectControls(true, "after the release");
  Wait(2.5);
  ExpectControls(true, "2.5 s after the release");
  Wait(0.5);
  ExpectControls(false, "3 s after the unlock");
}

TEST_F(OverlayTest, PreviousAndNextWrapAroundTheEpisodesWithClipAndTitleTogether) {
  apps.Install(kSibling);
  struct Case {
    int32_t from;
    bool next;
    int32_t to;
    const char* title;
  };
  for (const Case& c : {Case{13, true, 1, "14.THE FOGGY MORNING"}, Case{1, false, 13, "26.HOME BEFORE THE STARS"},
                        Case{12, true, 13, "26.HOME BEFORE THE STARS"}, Case{0, true, 1, "14.THE FOGGY MORNING"},
                        Case{0, false, 13, "26.HOME BEFORE THE STARS"}, Case{14, true, 1, "14.THE FOGGY MORNING"},
                        Case{14, false, 13, "26.HOME BEFORE THE STARS"}}) {
    SCOPED_TRACE(std::to_string(c.from) + (c.next ? " next" : " previous"));
    Start(c.from);
    Wait(1.5);  // the controls' time runs down
    ASSERT_TRUE(PressPicture(c.next ? "btn_next" : "btn_prev"));
    EXPECT_EQ(VideoPlayerController::_curVideoNumber, c.to);
    EXPECT_EQ(PlayingClip(), "Sample/tovik_" + std::to_string(c.to));
    EXPECT_EQ(TextOf("Title"), c.title);
    EXPECT_FALSE(Background().getADPopup());
    EXPECT_FALSE(Shown("OfferPopup"));
    EXPECT_GT(Overlay().displayedTime(), 2.9f) << "the controls show for the full time";
    EXPECT_TRUE(Shown("ControlPanel"));
    EXPECT_TRUE(Shown("BlackBG"));
  }
}

TEST_F(OverlayTest, AStepFromAPausedEpisodePlaysTheNewOneWithThePauseButton) {
  Start(3);
  ASSERT_TRUE(PressPicture("btn_pause"));
  ASSERT_TRUE(Shown("PlayButton"));
  ASSERT_FALSE(Manager().IsPlaying());

  ASSERT_TRUE(PressPicture("btn_next"));
  ASSERT_TRUE(WaitUntilPlaying());
  EXPECT_EQ(PlayingClip(), "Sample/tovik_4");
  EXPECT_FALSE(Shown("PlayButton"));
  EXPECT_TRUE(Shown("PauseButton"));
}

TEST_F(OverlayTest, NextAtTheLastEpisodeOffersTheMissingSiblingAppAndHoldsTheGuardsUntilNo) {
  Start(13);
  ASSERT_TRUE(PressPicture("btn_next"));
  EXPECT_TRUE(Shown("OfferPopup"));
  EXPECT_TRUE(Shown("OfferPanel"));
  EXPECT_EQ(TextOf("OfferText"), "Would you like to watch episodes 14 to 26?");
  EXPECT_TRUE(Background().getADPopup());
  EXPECT_EQ(VideoPlayerController::_curVideoNumber, 13);
  EXPECT_EQ(PlayingClip(), "Sample/tovik_13");
  Frame();
  EXPECT_FALSE(Shown("ControlPanel"));
  EXPECT_TRUE(Manager().IsPlaying()) << "the episode goes on";

  // The offer covers the player, so a tap lands on it; every guarded handler (which scripts and
  // keys reach by name) and the back key do nothing while it is open.
  log.Clear();
  auto& overlay = Overlay();
  overlay.OnPrevButton();
  overlay.OnNextButton();
  overlay.onPlay(false);
  overlay.OnForward();
  The<UXUI::UIVideoComponent>().onPlay(false);
  The<UXUI::UIVideoComponent>().onFullScreen();
  Tap({400, 600});
  BackKey();
  EXPECT_EQ(VideoPlayerController::_curVideoNumber, 13);
  EXPECT_TRUE(Manager().IsPlaying());
  EXPECT_FALSE(Background().getFull());
  EXPECT_FALSE(Shown("SelectList"));
  EXPECT_FALSE(log.ContainsPart("ResetDisplayTime")) << "no handler reached the display time";
  // The full-screen overlay's play and seek handlers are not guarded.
  The<UXUI::BaseContentsUIFull>().onPlay(true);
  EXPECT_TRUE(log.Contains("ResetDisplayTime:: False"));

  // With the grown-ups' gate off (PlaySceneTest answers it), Yes opens the page at once.
  ASSERT_TRUE(engine::Config::Global().Set("parent_gate", false).ok());
  ASSERT_TRUE(PressPicture("btn_yes"));
  EXPECT_EQ(opener.urls(), std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.Tovikmoor.du02"});
  EXPECT_TRUE(Shown("OfferPopup")) << "Yes leaves the popup open";

  ASSERT_TRUE(PressPicture("btn_no"));
  EXPECT_FALSE(Background().getADPopup());
  EXPECT_FALSE(Shown("OfferPopup"));
  EXPECT_FALSE(Shown("OfferPanel"));
  TapPicture();
  ASSERT_TRUE(PressPicture("btn_prev"));
  EXPECT_EQ(VideoPlayerController::_curVideoNumber, 12) << "the guards are lifted";
}

TEST_F(OverlayTest, TheOfferQuestionFollowsTheLanguage) {
  The<UXUI::AdsControl>().sl = UXUI::Language::Korean;
  Start(13);
  ASSERT_TRUE(PressPicture("btn_next"));
  EXPECT_EQ(TextOf("OfferText"), "14 ~ 26편까지 시청하시겠습니까?");
}

// PlaySceneTest opens both store pages through the gate; here an installed app is launched.
TEST_F(OverlayTest, TheDownloadPopupLaunchesAnInstalledAppOrOpensTheStorePage) {
  apps.Install("com.Tovikmooreng.du03");
  ASSERT_TRUE(engine::Config::Global().Set("parent_gate", false).ok());
  Start(3);
  ASSERT_TRUE(PressPicture("btn_download"));
  EXPECT_TRUE(Shown("DownloadPopup"));
  ASSERT_TRUE(PressPicture("btn_get", 0));
  ASSERT_TRUE(PressPicture("btn_get", 1));
  Overlay().OnDLPopupDownload("zero");  // a script's argument that names no app
  EXPECT_EQ(opener.urls(), std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.Tovikmooreng.du01"});
  EXPECT_EQ(apps.launched(), std::vector<std::string>{"com.Tovikmooreng.du03"});
  EXPECT_TRUE(Shown("DownloadPopup"));
  ASSERT_TRUE(PressPicture("btn_close"));
  EXPECT_FALSE(Shown("DownloadPopup"));
}

}  // namespace
}  // namespace screens_test
