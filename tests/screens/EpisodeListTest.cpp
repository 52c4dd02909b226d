// The episode list in the play scene: a tap records the choice, marks the entry and starts it in
// the overlay of the layout shown; the overlay shows the entry's title in the current language.

#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "video/VideoPlayerController.h"

namespace screens_test {
namespace {

using UXManager::VideoPlayerController;

TEST_F(ScreensTest, TheAppOpensOnTheListAndATapStartsTheEntryWithItsTitle) {
  BuildPlayScene();
  EXPECT_TRUE(Shown("List"));
  EXPECT_TRUE(ads->bSelectListPopup);
  EXPECT_EQ(VideoPlayerController::_curVideoNumber, -1) << "nothing chosen yet";
  EXPECT_EQ(TextOf("Title"), "");
  EXPECT_EQ(TextOf("Entry7/text_vod"), "EP.20");

  struct Case {
    const char* listID;
    const char* clip;
    const char* title;
  };
  for (const Case& c : {Case{"0", "Sample/trailer", "TRAILER"}, Case{"14", "Sample/movie", "THE GREAT MOOR ADVENTURE"},
                        Case{"5", "Sample/tovik_5", "18.RAINDROP DRUMS"}}) {
    list->OnListClick(c.listID);
    int32_t number = std::stoi(c.listID);
    EXPECT_EQ(ads->selectListNumber, number);
    EXPECT_EQ(VideoPlayerController::_curVideoNumber, number);
    EXPECT_EQ(PlayingClip(), c.clip);
    EXPECT_EQ(TextOf("Title"), c.title);
    EXPECT_FALSE(Shown("List"));
    EXPECT_FALSE(ads->bSelectListPopup);
    EXPECT_TRUE(Shown("Component"));
    EXPECT_TRUE(Shown("BlackBG"));
    ads->bSelectListPopup = true;  // as if the viewer had gone back to the list
  }

  // Only the entry tapped last shows its marker.
  list->OnListClick(2);
  for (int number = 0; number < 15; ++number) {
    EXPECT_EQ(Shown("Entry" + std::to_string(number) + "/play"), number == 2) << number;
  }

  // The Korean texts for language 23.
  ads->sl = UXUI::Language::Korean;
  list->OnListClick("0");
  EXPECT_EQ(TextOf("Title"), "예고편");
}

TEST_F(ScreensTest, AListNumberThatIsNotAnEntryChangesNothing) {
  BuildPlayScene();
  list->OnListClick(3);
  for (const char* bad : {"", "x", "3x", " 4", "15", "-1"}) {
    list->OnListClick(bad);
    EXPECT_EQ(ads->selectListNumber, 3) << bad;
    EXPECT_EQ(list->curListNumber, 3) << bad;
  }
  EXPECT_EQ(PlayingClip(), "Sample/tovik_3");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OnListClick: \"3x\" is not a decimal list number"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OnListClick: there is no list entry 15"));
}

TEST_F(ScreensTest, InFullScreenTheListStartsTheEntryInTheFullScreenOverlay) {
  BuildPlayScene();
  list->OnListClick(1);
  video->onFullScreen();
  ads->bSelectListPopup = true;
  list->OnListClick(4);
  EXPECT_EQ(PlayingClip(), "Sample/tovik_4");
  EXPECT_EQ(TextOf("TitleFull"), "17.THE HEATHER RACE");
  EXPECT_TRUE(Shown("ComponentFull"));
  EXPECT_FALSE(Shown("BlackBG")) << "the full-screen overlay never shows the backdrop";
  EXPECT_FALSE(ads->bSelectListPopup);
}

}  // namespace
}  // namespace screens_test
