// The play scene as the viewer meets it: pressing the buttons where they are drawn starts
// episodes, the end of an episode returns to the list, the layouts switch both ways, the row of
// episodes scrolls, and the list's header fits a wide phone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/app/SceneFixture.h"
#include "support/app/DrawnPicture.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "screens/BaseContentsUI.h"
#include "screens/ModifyScreenRate.h"
#include "screens/VideoPlayerBackground.h"
#include "screens/scenes/EpisodeListBuilder.h"
#include "services/AdsControl.h"
#include "video/VideoPlayerController.h"
#include "video/VideoPlayerManager.h"

namespace scenes_test {

using testing_support::SceneTest;

namespace {

using UXManager::VideoPlayerManager;

class PlaySceneTest : public SceneTest {
 protected:
  PlaySceneTest() { Load("PlayScene"); }

  static UXUI::AdsControl& Ads() { return *UXUI::AdsControl::Instance(); }
  engine::RectTransform& PictureRect() {
    return static_cast<engine::RectTransform&>(Obj("Picture").transform());
  }
  // Starts list entry `number` with a press on its card and waits until it plays.
  void Start(int number) {
    Click("ModifyScreenRate.OnListClick", std::to_string(number));
    ASSERT_TRUE(WaitUntilPlaying());
  }
  bool InFullSlot() { return Obj("SeekBar").parent() == &Obj("SeekSlotFull"); }
};

// On a real clock the loop sleeps until a component or a routine needs a frame: the list at
// rest and a paused episode ask for frames only for their animations and timers, never for
// every frame (a component that did would keep a still screen at the full frame rate).
TEST_F(PlaySceneTest, AtRestTheListAndAPausedEpisodeNeedFramesOnlyForTheirAnimations) {
  auto nextNeed = [&] { return std::min(runtime.GetWorld().NextUpdateIn(), runtime.Routines().NextDueIn()); };
  ASSERT_TRUE(Shown("SelectList"));
  Frame();
  EXPECT_GT(nextNeed(), 0.05) << "the list at rest";
  EXPECT_LE(nextNeed(), 1.0) << "its characters step twice a second";
  Start(5);
  EXPECT_EQ(nextNeed(), 0) << "a playing episode gets every frame";
  Click("BaseContentsUI.onPlay", "false");  // the pause button
  Frame();
  for (int frame = 0; frame < 150 && nextNeed() == 0; ++frame) {
    Frame();  // until the controls have hidden
  }
  EXPECT_GT(nextNeed(), 0.05) << "a paused episode";
}

TEST_F(PlaySceneTest, EntryFivePlaysEpisodeEighteenWithItsTitle) {
  ASSERT_TRUE(Shown("SelectList"));
  Start(5);
  EXPECT_EQ(PlayingClip(), "Sample/tovik_5");
  EXPECT_EQ(VideoPlayerManager::Instance()->GetTotalFrames(), static_cast<uint64_t>(ClipFrames(5)));
  EXPECT_EQ(UXManager::VideoPlayerController::_curVideoNumber, 5);
  EXPECT_EQ(TextOf("Title"), "18.RAINDROP DRUMS");
  EXPECT_FALSE(Shown("SelectList"));
  EXPECT_FALSE(Ads().bSelectListPopup);
  // The picture shows the video in the television frame, with the controls over it.
  ASSERT_TRUE(RunUntil([&] { return Shown("PictureArea"); }, 0.0));
  EXPECT_NE(Obj("Picture").GetComponent<engine::RawImage>()->texture(), nullptr);
  EXPECT_TRUE(Shown("TvMonitorTop"));
  EXPECT_TRUE(Shown("PauseButton"));
  EXPECT_FALSE(Shown("PlayButton"));
  // The card's label and its "play" marker.
  engine::SceneObject& card = Obj("Entry_5");
  EXPECT_EQ(card.transform().Find("text_vod")->GetComponent<engine::Text>()->text(), "EP.18");
  EXPECT_TRUE(card.transform().Find("play")->sceneObject().activeSelf());
}

TEST_F(PlaySceneTest, TheEndOfAnEpisodeReturnsToTheListWithThePlayButtonShown) {
  struct Case {
    const char* label;
    bool full;
    const char* play;
    const char* pause;
  };
  for (const Case& c : {Case{"windowed", false, "PlayButton", "PauseButton"},
                        Case{"full screen", true, "PlayButtonFull", "PauseButtonFull"}}) {
    SCOPED_TRACE(c.label);
    Start(1);
    if (c.full) {
      ASSERT_TRUE(PressPicture("btn_fullscreen_enter"));
    }
    ASSERT_TRUE(RunUntil([&] { return Shown("SelectList"); }));
    EXPECT_TRUE(Ads().bSelectListPopup);
    EXPECT_FALSE(VideoPlayerManager::Instance()->IsPlaying());
    EXPECT_EQ(Ads().bCurScreen, c.full) << "the layout stays";
    // Under the list, the layout's play button is back and its pause button gone.
    EXPECT_TRUE(Obj(c.play).activeSelf());
    EXPECT_FALSE(Obj(c.pause).activeSelf());
  }
}

TEST_F(PlaySceneTest, TheLayoutSwitchesToFullScreenAndBack) {
  Start(2);
  const auto windowedMin = PictureRect().offsetMin();
  const auto windowedMax = PictureRect().offsetMax();
  EXPECT_NEAR(windowedMin.x, 84.55f, 1e-3);
  EXPECT_NEAR(windowedMin.y, 69.2f, 1e-3);
  EXPECT_NEAR(windowedMax.x, -84.55f, 1e-3);
  EXPECT_NEAR(windowedMax.y, -9.6f, 1e-3);

  ASSERT_TRUE(PressPicture("btn_fullscreen_enter"));
  EXPECT_TRUE(Ads().bCurScreen);
  EXPECT_TRUE(Shown("FullUI"));
  EXPECT_FALSE(Shown("WindowedUI"));
  EXPECT_FALSE(Shown("TvMonitorTop"));
  EXPECT_FALSE(Shown("TvMonitorBottom"));
  EXPECT_EQ(PictureRect().offsetMin(), engine::Vector2(0, 0));
  EXPECT_EQ(PictureRect().offsetMax(), engine::Vector2(0, 0));
  EXPECT_TRUE(InFullSlot()) << "the seek bar goes with the controls";
  // A tap on the picture opens the full-screen controls, title and all.
  const engine::Vector2 middle{960, 540};
  Frame({{engine::PointerEvent::Kind::Down, middle}, {engine::PointerEvent::Kind::Up, middle}});
  Frame();
  EXPECT_TRUE(Shown("TopPanelFull"));
  EXPECT_EQ(TextOf("TitleFull"), "15.THE LOST ACORN");
  // The seek bar takes presses in this layout too: the middle of its track is the middle of the
  // episode.
  const engine::Vector2 seek = ScreenRect(Obj("SeekTrack")).center();
  Frame({{engine::PointerEvent::Kind::Down, seek}, {engine::PointerEvent::Kind::Up, seek}});
  ASSERT_TRUE(RunUntil([] { return VideoPlayerManager::Instance()->GetCurrentFrame() == ClipFrames(2) / 2; }, 0.0));

  ASSERT_TRUE(PressPicture("btn_fullscreen_leave"));
  EXPECT_FALSE(Ads().bCurScreen);
  EXPECT_TRUE(Shown("WindowedUI"));
  EXPECT_FALSE(Shown("FullUI"));
  EXPECT_TRUE(Shown("TvMonitorTop"));
  EXPECT_TRUE(Shown("TvMonitorBottom"));
  EXPECT_EQ(PictureRect().offsetMin(), windowedMin);
  EXPECT_EQ(PictureRect().offsetMax(), windowedMax);
  Frame();
  EXPECT_FALSE(InFullSlot());
  EXPECT_TRUE(Shown("SeekBar"));
}

TEST_F(PlaySceneTest, DraggingTheRowReachesTheMovieWithoutStartingAnythingAndMovesTheIndicator) {
  engine::SceneObject& content = Obj("ListContent");
  const float contentStart = content.transform().position().x;
  const float thumbStart = Obj("ScrollThumb").transform().position().x;
  // Starting on a card, so a drag never counts as its press.
  engine::Vector2 onCard = ScreenRect(Obj("Entry_3")).center();
  for (int flick = 0; flick < 3; ++flick) {
    Drag(onCard, {onCard.x - 1200, onCard.y});
  }
  for (int frame = 0; frame < 60; ++frame) {
    Frame();  // any glide comes to rest at the end of the row
  }
  EXPECT_EQ(PlayingClip(), "") << "a drag starts no entry";
  EXPECT_TRUE(Shown("SelectList"));

  const float overflow = UXUI::EpisodeListBuilder::kRowWidth - 1920;
  EXPECT_NEAR(content.transform().position().x, contentStart - overflow, 1.0f) << "at the end of the row";
  EXPECT_NEAR(Obj("ScrollThumb").transform().position().x - thumbStart, overflow * 0.43f, 1.5f);
  // The thumb stays on its track.
  engine::Rect track = ScreenRect(Obj("ScrollTrack"));
  engine::Rect thumb = ScreenRect(Obj("ScrollThumb"));
  EXPECT_LE(thumb.xMax(), track.xMax() + 0.5f);

  Start(14);
  EXPECT_EQ(PlayingClip(), "Sample/movie");
  EXPECT_EQ(TextOf("Title"), "THE GREAT MOOR ADVENTURE");
}

// Every question is answered by pressing the picture the child sees: the Yes picture must be the
// button that does yes.
TEST_F(PlaySceneTest, TheQuestionsAnswerThePicturesPressed) {
  // The exit question, opened by the back key on the list.
  BackKey();
  ASSERT_TRUE(Shown("ExitPopup"));
  EXPECT_EQ(TextOf("ExitText"), "Do you want to exit the app?");
  ASSERT_TRUE(PressPicture("btn_no"));
  EXPECT_FALSE(Shown("ExitPopup"));
  EXPECT_FALSE(Obj("Touch").GetComponent<UXUI::VideoPlayerBackground>()->getExitPopup()) << "the back key asks again";
  EXPECT_TRUE(quitter.codes().empty()) << "No does not quit";
  BackKey();
  ASSERT_TRUE(PressPicture("btn_yes"));
  EXPECT_EQ(quitter.codes(), std::vector<int>{0});
  BackKey();
  EXPECT_FALSE(Shown("ExitPopup"));

  // The offer of the sibling app at the last episode: Yes opens its store page once the grown-up
  // has answered the gate, No closes.
  for (int flick = 0; flick < 2; ++flick) {
    Drag({1600, 400}, {200, 400});
  }
  Start(13);
  ASSERT_TRUE(PressPicture("btn_next"));
  ASSERT_TRUE(Shown("OfferPanel"));
  EXPECT_EQ(TextOf("OfferText"), "Would you like to watch episodes 14 to 26?");
  ASSERT_TRUE(PressPicture("btn_yes"));
  EXPECT_TRUE(opener.urls().empty()) << "Yes asks the grown-ups' gate first";
  AnswerParentGate();
  ASSERT_EQ(opener.urls().size(), 1u);
  EXPECT_NE(opener.urls()[0].find("id=com.Tovikmoor.du02"), std::string::npos) << opener.urls()[0];
  ASSERT_TRUE(PressPicture("btn_no"));
  EXPECT_FALSE(Shown("OfferPopup"));
  EXPECT_EQ(opener.urls().size(), 1u) << "No opens nothing";
  EXPECT_FALSE(Obj("Touch").GetComponent<UXUI::VideoPlayerBackground>()->getADPopup());
}

TEST_F(PlaySceneTest, TheDownloadPopupsPicturesOpenTheirAppsAndItsCrossCloses) {
  Start(3);
  ASSERT_TRUE(PressPicture("btn_download"));
  ASSERT_TRUE(Shown("DownloadPopup"));
  // Left to right: the first and the second promoted app, each once the grown-ups' gate is
  // answered.
  ASSERT_TRUE(PressPicture("btn_get", 1));
  EXPECT_TRUE(opener.urls().empty());
  AnswerParentGate();
  ASSERT_EQ(opener.urls().size(), 1u);
  EXPECT_NE(opener.urls()[0].find("id=com.Tovikmooreng.du03"), std::string::npos) << opener.urls()[0];
  ASSERT_TRUE(PressPicture("btn_get", 0));
  AnswerParentGate();
  ASSERT_EQ(opener.urls().size(), 2u);
  EXPECT_NE(opener.urls()[1].find("id=com.Tovikmooreng.du01"), std::string::npos) << opener.urls()[1];
  ASSERT_TRUE(PressPicture("btn_close"));
  EXPECT_FALSE(Shown("DownloadPopup"));
}

// The player's row, pressed where each picture shows: pause and play, the next and previous
// episode, ten seconds back and on (past the end of these short clips: the list comes back),
// the back arrow and the lock.
TEST_F(PlaySceneTest, ThePlayersButtonsDoWhatTheirPicturesShow) {
  auto& manager = *VideoPlayerManager::Instance();
  Start(5);
  ASSERT_TRUE(RunUntil([&] { return Shown("PictureArea"); }, 0.0));
  ASSERT_TRUE(PressPicture("btn_pause"));
  EXPECT_FALSE(manager.IsPlaying());
  ASSERT_TRUE(PressPicture("btn_play"));
  EXPECT_TRUE(manager.IsPlaying());

  ASSERT_TRUE(PressPicture("btn_next"));
  ASSERT_TRUE(WaitUntilPlaying());
  EXPECT_EQ(PlayingClip(), "Sample/tovik_6");
  ASSERT_TRUE(PressPicture("btn_prev"));
  ASSERT_TRUE(WaitUntilPlaying());
  EXPECT_EQ(PlayingClip(), "Sample/tovik_5");

  ASSERT_TRUE(RunUntil([&] { return manager.GetCurrentFrame() >= 6; }));
  ASSERT_TRUE(PressPicture("btn_backward_10"));
  ASSERT_TRUE(RunUntil([&] { return manager.GetCurrentFrame() < 6; }, 0.0)) << "back to the start";
  ASSERT_TRUE(PressPicture("btn_forward_10"));
  ASSERT_TRUE(RunUntil([&] { return Shown("SelectList"); })) << "on past the end: the episode ends";

  // The back arrow is drawn in the episode's look: one of three pictures.
  Start(2);
  ASSERT_TRUE(PressBackArrow());
  EXPECT_TRUE(Shown("SelectList"));

  Start(2);
  ASSERT_TRUE(PressPicture("btn_lock_off"));
  std::vector<engine::Rect> locked;
  ASSERT_TRUE(testing_support::DrawnPicture::Find(*graphics, "btn_lock_on", locked));
  EXPECT_EQ(locked.size(), 1u) << "the lock shows locked";
  ASSERT_TRUE(testing_support::DrawnPicture::Find(*graphics, "btn_pause", locked));
  EXPECT_TRUE(locked.empty()) << "the locked row hides its buttons";
}

class WidePlaySceneTest : public SceneTest {
 protected:
  WidePlaySceneTest() : SceneTest(2160, 1080) {}

  // The list on a 2160 x 1080 screen: the header fitted above the row, the row and the
  // background reaching the screen's edges.
  void ExpectListFitsTheWideScreen();
};

void WidePlaySceneTest::ExpectListFitsTheWideScreen() {
  float cardsTop = 0;
  for (int number = 0; number < 15; ++number) {
    cardsTop = std::max(cardsTop, ScreenRect(Obj("Entry_" + std::to_string(number))).yMax());
  }
  engine::Rect screen(0, 0, 2160, 1080);
  engine::Rect logo = ScreenRect(Obj("logo"));
  for (const char* name : {"logo", "red", "yellow"}) {
    SCOPED_TRACE(name);
    engine::SceneObject& object = Obj(name);
    EXPECT_NEAR(object.transform().localScale().x, 0.8f, 1e-5);
    engine::Rect rect = ScreenRect(object);
    EXPECT_GE(rect.xMin(), screen.xMin());
    EXPECT_LE(rect.xMax(), screen.xMax());
    EXPECT_LE(rect.yMax(), screen.yMax());
    EXPECT_GT(rect.yMin(), cardsTop) << "clear of the cards";
  }
  EXPECT_LT(ScreenRect(Obj("red")).xMax(), logo.xMin() + 40) << "the characters stand beside the logo";
  EXPECT_GT(ScreenRect(Obj("yellow")).xMin(), logo.xMax() - 40);
  // The list runs on to the screen's edges: its background covers the screen, the row of cards
  // spans it, and the thumb still ends its travel at the end of its (shorter) track.
  engine::Rect background = ScreenRect(Obj("ListBackground"));
  EXPECT_LE(background.xMin(), 0.5f);
  EXPECT_GE(background.xMax(), 2159.5f);
  EXPECT_LE(background.yMin(), 0.5f);
  EXPECT_GE(background.yMax(), 1079.5f);
  engine::Rect row = ScreenRect(Obj("ListViewport"));
  EXPECT_NEAR(row.xMin(), 0, 0.5f);
  EXPECT_NEAR(row.xMax(), 2160, 0.5f);
  float travel = 0.43f * (UXUI::EpisodeListBuilder::kRowWidth - 2160);
  engine::Rect track = ScreenRect(Obj("ScrollTrack"));
  engine::Rect thumb = ScreenRect(Obj("ScrollThumb"));
  EXPECT_NEAR(track.width, travel + thumb.width, 0.5f);
  EXPECT_NEAR(thumb.center().x - track.xMin(), UXUI::EpisodeListBuilder::kThumbStart, 1) << "the row is not scrolled";
}

TEST_F(WidePlaySceneTest, TheHeaderFitsAboveTheRowOnAWidePhone) {
  Load("PlayScene");
  ExpectListFitsTheWideScreen();
}

// Made on a 16:9 window that is then resized to the phone's shape: the list is laid out again
// as if it had been made on the wide screen.
TEST_F(WidePlaySceneTest, AWindowResizedToAWidePhoneFitsTheListAgain) {
  graphics.reset();
  graphics = engine::Graphics::Create({.width = 1920, .height = 1080, .backend = engine::GraphicsBackend::Headless});
  Load("PlayScene");
  ASSERT_NEAR(Obj("logo").transform().localScale().x, 1.0f, 1e-5);
  graphics.reset();
  graphics = engine::Graphics::Create({.width = 2160, .height = 1080, .backend = engine::GraphicsBackend::Headless});
  Frame();
  ExpectListFitsTheWideScreen();
}

}  // namespace
}  // namespace scenes_test
