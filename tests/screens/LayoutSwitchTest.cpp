// The switch between the windowed and the full-screen layout, from both video components, and
// touches going to the active layout's overlay.

#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "engine/ui/RectTransform.h"

namespace screens_test {
namespace {

class LayoutSwitchTest : public ScreensTest {
 protected:
  void ExpectLayout(bool full) {
    EXPECT_EQ(background->getFull(), full);
    EXPECT_EQ(ads->bCurScreen, full);
    for (const char* name : {"TvTop", "TvBottom", "BaseContent", "SmallButtons", "Component"}) {
      EXPECT_EQ(Shown(name), !full) << name;
    }
    for (const char* name : {"ComponentFull", "BaseContentFull"}) {
      EXPECT_EQ(Shown(name), full) << name;
    }
    auto* rect = video->pos();
    ASSERT_NE(rect, nullptr);
    ExpectNear(rect->offsetMin(), full ? engine::Vector2(0, 0) : engine::Vector2(84.55f, 69.2f));
    ExpectNear(rect->offsetMax(), full ? engine::Vector2(0, 0) : engine::Vector2(-84.55f, -9.6f));
  }

  // The offsets are derived from the layout, so they come back within float rounding.
  static void ExpectNear(engine::Vector2 actual, engine::Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
  }
};

TEST_F(LayoutSwitchTest, TheWindowedButtonSwitchesBothWaysAndReturnsWithTheControlsShown) {
  BuildPlayScene();
  ExpectLayout(false);
  list->OnListClick(2);
  Wait(3.2);
  ASSERT_FALSE(overlay->openUIComponents()) << "the windowed controls have hidden themselves";

  video->onFullScreen();
  ExpectLayout(true);
  EXPECT_FALSE(Shown("BlackBG"));

  // A tap now toggles the full-screen overlay's controls only.
  bool windowedOpen = overlay->openUIComponents();
  bool fullOpen = overlayFull->openUIComponents();
  TapBackground();
  EXPECT_EQ(overlayFull->openUIComponents(), !fullOpen);
  EXPECT_EQ(overlay->openUIComponents(), windowedOpen);

  video->onFullScreen();
  ExpectLayout(false);
  EXPECT_TRUE(Shown("BlackBG"));
  EXPECT_TRUE(overlay->openUIComponents());
  EXPECT_EQ(overlay->displayedTime(), 3.0f) << "the windowed controls show for the full time";
}

TEST_F(LayoutSwitchTest, TheFullScreenButtonReturnsWithoutTouchingTheWindowedDisplayTime) {
  BuildPlayScene();
  list->OnListClick(2);
  Wait(3.2);
  float displayed = overlay->displayedTime();
  video->onFullScreen();
  videoFull->onFullScreen();
  ExpectLayout(false);
  EXPECT_EQ(overlay->displayedTime(), displayed);
  EXPECT_FALSE(overlay->openUIComponents());
}

TEST_F(LayoutSwitchTest, NothingSwitchesWhileTheExitQuestionIsOpen) {
  BuildPlayScene();
  BackKey();  // on the list: the exit question opens
  ASSERT_TRUE(background->getExitPopup());
  video->onFullScreen();
  ExpectLayout(false);
  background->setFull(true);
  ads->bCurScreen = true;
  videoFull->onFullScreen();
  EXPECT_TRUE(background->getFull());
  EXPECT_TRUE(ads->bCurScreen);
}

}  // namespace
}  // namespace screens_test
