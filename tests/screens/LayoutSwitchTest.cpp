// The switch between the windowed and the full-screen layout, by the buttons drawn in each, and
// taps on the picture going to the shown layout's overlay.

#include <gtest/gtest.h>

#include "engine/ui/RectTransform.h"
#include "screens/BaseContentsUI.h"
#include "screens/BaseContentsUIFull.h"
#include "screens/UIVideoComponent.h"
#include "screens/UIVideoComponentFull.h"
#include "screens/VideoPlayerBackground.h"
#include "services/AdsControl.h"
#include "support/app/SceneFixture.h"

namespace screens_test {
namespace {

class LayoutSwitchTest : public testing_support::SceneTest {
 protected:
  LayoutSwitchTest() : SceneTest(1920, 1080, Clips::TenSeconds) { Load("PlayScene"); }

  void ExpectLayout(bool full) {
    EXPECT_EQ(The<UXUI::VideoPlayerBackground>().getFull(), full);
    EXPECT_EQ(The<UXUI::AdsControl>().bCurScreen, full);
    for (const char* name : {"TvMonitorTop", "TvMonitorBottom", "WindowedUI", "SmallButtons"}) {
      EXPECT_EQ(Shown(name), !full) << name;
    }
    EXPECT_EQ(Shown("FullUI"), full);
    auto& picture = static_cast<engine::RectTransform&>(Obj("Picture").transform());
    ExpectNear(picture.offsetMin(), full ? engine::Vector2(0, 0) : engine::Vector2(84.55f, 69.2f));
    ExpectNear(picture.offsetMax(), full ? engine::Vector2(0, 0) : engine::Vector2(-84.55f, -9.6f));
  }

  // The offsets are derived from the layout, so they come back within float rounding.
  static void ExpectNear(engine::Vector2 actual, engine::Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
  }
};

TEST_F(LayoutSwitchTest, TheButtonsSwitchBothWaysAndTapsToggleOnlyTheShownLayoutsControls) {
  auto& overlay = The<UXUI::BaseContentsUI>();
  auto& overlayFull = The<UXUI::BaseContentsUIFull>();
  ExpectLayout(false);
  ChooseEntry(2);
  ASSERT_TRUE(WaitUntilPlaying());  // the controls' time counts while the episode plays
  Wait(3.2);
  ASSERT_FALSE(overlay.openUIComponents()) << "the windowed controls have hidden themselves";
  ASSERT_FALSE(Shown("ControlPanel"));
  TapPicture();
  ASSERT_TRUE(Shown("ControlPanel"));

  ASSERT_TRUE(PressPicture("btn_fullscreen_enter"));
  ExpectLayout(true);
  EXPECT_FALSE(Shown("BlackBG"));

  // A tap now goes to the full-screen overlay only; the next hides its controls, the one after
  // shows them again.
  bool windowedOpen = overlay.openUIComponents();
  bool fullOpen = overlayFull.openUIComponents();
  TapPicture();
  EXPECT_EQ(overlayFull.openUIComponents(), !fullOpen);
  EXPECT_EQ(overlay.openUIComponents(), windowedOpen);
  EXPECT_TRUE(Shown("ControlPanelFull"));
  TapPicture();
  EXPECT_FALSE(Shown("ControlPanelFull"));
  EXPECT_EQ(overlay.openUIComponents(), windowedOpen);
  TapPicture();
  ASSERT_TRUE(Shown("ControlPanelFull"));

  ASSERT_TRUE(PressPicture("btn_fullscreen_leave"));
  ExpectLayout(false);
  Frame();
  EXPECT_TRUE(Shown("ControlPanel"));
  EXPECT_TRUE(Shown("BlackBG"));
  EXPECT_FALSE(overlayFull.openUIComponents());
}

// Back from full screen, the windowed component's switch (its button's handler, which scripts
// reach in either layout) shows the windowed controls for their full time; the full-screen
// component's (the button drawn in full screen) leaves their time as it was.
TEST_F(LayoutSwitchTest, BackFromFullScreenOnlyTheWindowedSwitchRestartsTheControlsTime) {
  auto& overlay = The<UXUI::BaseContentsUI>();
  ChooseEntry(2);
  ASSERT_TRUE(WaitUntilPlaying());
  for (bool windowedSwitch : {true, false}) {
    SCOPED_TRACE(windowedSwitch ? "the windowed component's switch" : "the full-screen component's switch");
    Wait(3.2);
    ASSERT_FALSE(overlay.openUIComponents());
    const float displayed = overlay.displayedTime();
    The<UXUI::UIVideoComponent>().onFullScreen();
    ExpectLayout(true);
    if (windowedSwitch) {
      The<UXUI::UIVideoComponent>().onFullScreen();
    } else {
      The<UXUI::UIVideoComponentFull>().onFullScreen();
    }
    ExpectLayout(false);
    EXPECT_EQ(overlay.openUIComponents(), windowedSwitch);
    EXPECT_EQ(overlay.displayedTime(), windowedSwitch ? 3.0f : displayed);
  }
}

TEST_F(LayoutSwitchTest, NothingSwitchesWhileTheExitQuestionIsOpen) {
  BackKey();  // on the list: the exit question opens
  ASSERT_TRUE(The<UXUI::VideoPlayerBackground>().getExitPopup());
  // The question covers the buttons; keys and scripts reach the components' handlers.
  The<UXUI::UIVideoComponent>().onFullScreen();
  ExpectLayout(false);
  The<UXUI::VideoPlayerBackground>().setFull(true);
  The<UXUI::AdsControl>().bCurScreen = true;
  The<UXUI::UIVideoComponentFull>().onFullScreen();
  EXPECT_TRUE(The<UXUI::VideoPlayerBackground>().getFull());
  EXPECT_TRUE(The<UXUI::AdsControl>().bCurScreen);
}

}  // namespace
}  // namespace screens_test
