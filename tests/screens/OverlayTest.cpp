// The windowed overlay: controls that hide themselves, taps on the picture, the lock, previous and
// next with wrap-around, and the sibling-app offer at the last episode with its guard.

#include <gtest/gtest.h>

#include "engine/data/Config.h"
#include "ScreenFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "video/VideoPlayerController.h"
#include "video/VideoPlayerManager.h"

namespace screens_test {
namespace {

using UXManager::VideoPlayerController;

class OverlayTest : public ScreensTest {
 protected:
  // The controls, the base and lock panels and the backdrop, shown or hidden together.
  void ExpectControls(bool shown, const char* when) {
    for (const char* name : {"Component", "Base", "Lock", "BlackBG"}) {
      EXPECT_EQ(Shown(name), shown) << name << " " << when;
    }
  }

  std::string LockSprite() {
    auto& sprite = Obj("LockButton").GetComponent<engine::Image>()->sprite();
    return sprite ? sprite->name : "";
  }
};

TEST_F(OverlayTest, ControlsHideThreeSecondsAfterTheStartAndTapsShowAndHideThem) {
  BuildPlayScene();
  list->OnListClick(3);
  Wait(2.8);
  ExpectControls(true, "before 3 s");
  Wait(0.3);
  ExpectControls(false, "after 3 s");

  TapBackground();
  ExpectControls(true, "after a tap");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "ResetDisplayTime:: True"));
  Wait(1.5);
  ExpectControls(true, "1.5 s after the tap");
  TapBackground();
  ExpectControls(false, "after a second tap");

  TapBackground();
  Wait(2.8);
  ExpectControls(true, "2.8 s after a third tap");
  Wait(0.3);
  ExpectControls(false, "3.1 s after it");
}

TEST_F(OverlayTest, APausedEpisodeKeepsItsControlsUntilItPlaysAgain) {
  BuildPlayScene();
  list->OnListClick(3);
  ASSERT_TRUE(WaitUntilPlaying());
  video->onPlay(false);
  overlay->onPlay(false);
  ASSERT_TRUE(UXManager::VideoPlayerManager::Instance()->IsPaused());
  Wait(5);
  ExpectControls(true, "5 s into the pause");
  TapBackground();
  ExpectControls(true, "after a tap in the pause");
  TapBackground();
  ExpectControls(true, "after a second tap in the pause");

  video->onPlay(true);
  overlay->onPlay(true);
  Wait(2.8);
  ExpectControls(true, "2.8 s after play");
  Wait(0.3);
  ExpectControls(false, "3.1 s after play");
}

TEST_F(OverlayTest, TheLockKeepsOnlyTheLockPanelUntilItIsReleased) {
  BuildPlayScene();
  list->OnListClick(3);
  EXPECT_EQ(LockSprite(), "");

  overlay->OnLock();
  EXPECT_TRUE(overlay->locked());
  EXPECT_TRUE(overlayFull->locked());
  EXPECT_EQ(LockSprite(), "lock on");
  Frame();
  for (const char* name : {"Component", "Base", "BlackBG"}) {
    EXPECT_FALSE(Shown(name)) << name;
  }
  EXPECT_TRUE(Shown("Lock"));

  // Taps show and hide the lock panel only.
  TapBackground();
  EXPECT_FALSE(Shown("Lock"));
  TapBackground();
  EXPECT_TRUE(Shown("Lock"));
  EXPECT_FALSE(Shown("Component"));
  EXPECT_FALSE(Shown("BlackBG"));

  // A second tap only tells how: the lock goes off by a hold of 2 s, which a short one is not.
  overlay->OnLock();
  EXPECT_TRUE(overlay->locked());
  EXPECT_TRUE(log.Contains("lock: hold to unlock"));
  auto& lockButton = *Obj("LockButton").GetComponent<engine::Button>();
  engine::PointerEventData press;
  lockButton.OnPointerDown(press);
  Wait(1.2);
  EXPECT_NEAR(overlay->unlockProgress(), 0.6, 0.06);
  lockButton.OnPointerUp(press);
  Frame();
  EXPECT_TRUE(overlay->locked());
  EXPECT_EQ(overlay->unlockProgress(), 0) << "a hold let go starts again from nothing";

  lockButton.OnPointerDown(press);
  Wait(2.1);
  EXPECT_FALSE(overlay->locked());
  EXPECT_FALSE(overlayFull->locked()) << "one lock for both layouts";
  EXPECT_EQ(LockSprite(), "lock off");
  overlay->OnLock();  // the click of the hold's release
  lockButton.OnPointerUp(press);
  EXPECT_FALSE(overlay->locked()) << "the release that ends the hold does not lock again";
  Wait(2.8);
  ExpectControls(true, "after the release");
  Wait(0.3);
  ExpectControls(false, "3 s after the release");
}

TEST_F(OverlayTest, PreviousAndNextWrapAroundTheEpisodesWithClipAndTitleTogether) {
  apps.Install(kSibling);
  BuildPlayScene();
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
    ads->bSelectListPopup = true;
    list->OnListClick(c.from);
    c.next ? overlay->OnNextButton() : overlay->OnPrevButton();
    std::string from = std::to_string(c.from) + (c.next ? " next" : " previous");
    EXPECT_EQ(VideoPlayerController::_curVideoNumber, c.to) << from;
    EXPECT_EQ(PlayingClip(), "Sample/tovik_" + std::to_string(c.to)) << from;
    EXPECT_EQ(TextOf("Title"), c.title) << from;
    EXPECT_FALSE(background->getADPopup()) << from;
    EXPECT_FALSE(Shown("ADPopup")) << from;
    EXPECT_EQ(overlay->displayedTime(), 3.0f) << from << ": the controls show for the full time";
    EXPECT_TRUE(Shown("Component")) << from;
    EXPECT_TRUE(Shown("BlackBG")) << from;
  }
}

TEST_F(OverlayTest, AStepFromAPausedEpisodePlaysTheNewOneWithThePauseButton) {
  BuildPlayScene();
  list->OnListClick(3);
  ASSERT_TRUE(WaitUntilPlaying());
  video->onPlay(false);
  ASSERT_TRUE(Shown("Play"));
  ASSERT_FALSE(UXManager::VideoPlayerManager::Instance()->IsPlaying());

  overlay->OnNextButton();
  ASSERT_TRUE(WaitUntilPlaying());
  EXPECT_EQ(PlayingClip(), "Sample/tovik_4");
  EXPECT_FALSE(Shown("Play"));
  EXPECT_TRUE(Shown("Pause"));
}

TEST_F(OverlayTest, NextAtTheLastEpisodeOffersTheMissingSiblingAppAndHoldsTheGuardsUntilNo) {
  BuildPlayScene();
  list->OnListClick(13);
  ASSERT_TRUE(WaitUntilPlaying());
  overlay->OnNextButton();
  EXPECT_TRUE(Shown("ADPopup"));
  EXPECT_TRUE(Shown("ADYesno"));
  EXPECT_EQ(TextOf("AdText"), "Would you like to watch episodes 14 to 26?");
  EXPECT_TRUE(background->getADPopup());
  EXPECT_EQ(VideoPlayerController::_curVideoNumber, 13);
  EXPECT_EQ(PlayingClip(), "Sample/tovik_13");
  Frame();
  EXPECT_FALSE(Shown("Component"));
  EXPECT_TRUE(UXManager::VideoPlayerManager::Instance()->IsPlaying()) << "the episode goes on";

  // Every guarded handler, taps and the back key do nothing while the offer is open.
  log.Clear();
  overlay->OnPrevButton();
  overlay->OnNextButton();
  overlay->onPlay(false);
  overlay->OnForward();
  video->onPlay(false);
  video->onFullScreen();
  TapBackground();
  BackKey();
  EXPECT_EQ(VideoPlayerController::_curVideoNumber, 13);
  EXPECT_TRUE(UXManager::VideoPlayerManager::Instance()->IsPlaying());
  EXPECT_FALSE(background->getFull());
  EXPECT_FALSE(Shown("List"));
  EXPECT_FALSE(log.ContainsPart("ResetDisplayTime")) << "no handler reached the display time";
  // The full-screen overlay's play and seek handlers are not guarded.
  overlayFull->onPlay(true);
  EXPECT_TRUE(log.Contains("ResetDisplayTime:: False"));

  // This scene has no grown-ups' gate (the play scene's own is tested there): with it off, Yes
  // opens the page at once.
  ASSERT_TRUE(engine::Config::Global().Set("parent_gate", false).ok());
  overlay->OnADYes();
  EXPECT_EQ(opener.urls(), std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.Tovikmoor.du02"});
  EXPECT_TRUE(Shown("ADPopup")) << "Yes leaves the popup open";

  overlay->OnADNo();
  EXPECT_FALSE(background->getADPopup());
  EXPECT_FALSE(Shown("ADPopup"));
  EXPECT_FALSE(Shown("ADYesno"));
  overlay->OnPrevButton();
  EXPECT_EQ(VideoPlayerController::_curVideoNumber, 12) << "the guards are lifted";
}

TEST_F(OverlayTest, TheOfferQuestionFollowsTheLanguage) {
  BuildPlayScene();
  ads->sl = UXUI::Language::Korean;
  list->OnListClick(13);
  overlay->OnNextButton();
  EXPECT_EQ(TextOf("AdText"), "14 ~ 26편까지 시청하시겠습니까?");
}

TEST_F(OverlayTest, TheDownloadPopupLaunchesAnInstalledAppOrOpensTheStorePage) {
  apps.Install("com.Tovikmooreng.du03");
  BuildPlayScene();
  ASSERT_TRUE(engine::Config::Global().Set("parent_gate", false).ok());  // no gate in this scene
  overlay->OnDLPopupIcon();
  EXPECT_TRUE(Shown("DLPopup"));
  overlay->OnDLPopupDownload("0");
  overlay->OnDLPopupDownload("1");
  overlay->OnDLPopupDownload("zero");
  EXPECT_EQ(opener.urls(), std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.Tovikmooreng.du01"});
  EXPECT_EQ(apps.launched(), std::vector<std::string>{"com.Tovikmooreng.du03"});
  EXPECT_TRUE(Shown("DLPopup"));
  overlay->OnDLPopupClr();
  EXPECT_FALSE(Shown("DLPopup"));
}

}  // namespace
}  // namespace screens_test
