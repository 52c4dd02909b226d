// The episode list in the play scene: a press on a card records the choice, marks the card and
// starts it in the overlay of the layout shown; the overlay shows the entry's title in the
// current language.

#include <gtest/gtest.h>

#include "screens/ModifyScreenRate.h"
#include "services/AdsControl.h"
#include "support/app/SceneFixture.h"
#include "video/VideoPlayerController.h"

namespace screens_test {
namespace {

using UXManager::VideoPlayerController;

class EpisodeListTest : public testing_support::SceneTest {
 protected:
  EpisodeListTest() : SceneTest(1920, 1080, Clips::TenSeconds) { Load("PlayScene"); }

  static UXUI::AdsControl& Ads() { return The<UXUI::AdsControl>(); }
};

TEST_F(EpisodeListTest, TheAppOpensOnTheListAndAPressStartsTheEntryWithItsTitle) {
  EXPECT_TRUE(Shown("SelectList"));
  EXPECT_TRUE(Ads().bSelectListPopup);
  EXPECT_EQ(VideoPlayerController::_curVideoNumber, -1) << "nothing chosen yet";
  EXPECT_EQ(TextOf("Title"), "");
  EXPECT_EQ(CardText(7, "text_vod"), "EP.20");

  struct Case {
    int number;
    const char* clip;
    const char* title;
  };
  for (const Case& c : {Case{0, "Sample/trailer", "TRAILER"}, Case{14, "Sample/movie", "THE GREAT MOOR ADVENTURE"},
                        Case{5, "Sample/tovik_5", "18.RAINDROP DRUMS"}}) {
    SCOPED_TRACE(c.number);
    ChooseEntry(c.number);
    EXPECT_EQ(Ads().selectListNumber, c.number);
    EXPECT_EQ(VideoPlayerController::_curVideoNumber, c.number);
    EXPECT_EQ(PlayingClip(), c.clip);
    EXPECT_EQ(TextOf("Title"), c.title);
    EXPECT_FALSE(Shown("SelectList"));
    EXPECT_FALSE(Ads().bSelectListPopup);
    EXPECT_TRUE(Shown("ControlPanel"));
    EXPECT_TRUE(Shown("BlackBG"));
    BackKey();  // back to the list
    ASSERT_TRUE(Shown("SelectList"));
  }

  // Only the card pressed last shows its marker.
  ChooseEntry(2);
  for (int number = 0; number < 15; ++number) {
    EXPECT_EQ(Obj("Entry_" + std::to_string(number)).transform().Find("play")->sceneObject().activeSelf(), number == 2)
        << number;
  }

  // The Korean texts for language 23.
  BackKey();
  Ads().sl = UXUI::Language::Korean;
  ChooseEntry(0);
  EXPECT_EQ(TextOf("Title"), "예고편");
}

// Automation scripts call the list's handler with a text argument of their own.
TEST_F(EpisodeListTest, AListNumberThatIsNotAnEntryChangesNothing) {
  ChooseEntry(3);
  auto& list = The<UXUI::ModifyScreenRate>();
  for (const char* bad : {"", "x", "3x", " 4", "15", "-1"}) {
    list.OnListClick(bad);
    EXPECT_EQ(Ads().selectListNumber, 3) << bad;
    EXPECT_EQ(list.curListNumber, 3) << bad;
  }
  EXPECT_EQ(PlayingClip(), "Sample/tovik_3");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OnListClick: \"3x\" is not a decimal list number"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OnListClick: there is no list entry 15"));
}

TEST_F(EpisodeListTest, InFullScreenTheListStartsTheEntryInTheFullScreenOverlay) {
  ChooseEntry(1);
  ASSERT_TRUE(PressPicture("btn_fullscreen_enter"));
  BackKey();
  ASSERT_TRUE(Shown("SelectList"));
  ChooseEntry(4);
  EXPECT_EQ(PlayingClip(), "Sample/tovik_4");
  EXPECT_EQ(TextOf("TitleFull"), "17.THE HEATHER RACE");
  EXPECT_TRUE(Shown("ControlPanelFull"));
  EXPECT_FALSE(Shown("BlackBG")) << "the full-screen overlay never shows the backdrop";
  EXPECT_FALSE(Ads().bSelectListPopup);
}

}  // namespace
}  // namespace screens_test
