// The seek bar on a playing episode: press, drag and release seek to the touched point, keep the
// windowed controls up, and the bar written from playback never seeks.

#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "engine/media/VideoPlayer.h"

namespace screens_test {
namespace {

class SeekBarTest : public ScreensTest {
 protected:
  static UXManager::VideoPlayerManager& Manager() { return *UXManager::VideoPlayerManager::Instance(); }
  static engine::Vector2 At(float x) { return {x, kSeekY}; }
};

TEST_F(SeekBarTest, PressDragAndReleaseSeekToTheTouchedPoint) {
  BuildPlayScene();
  list->OnListClick(6);
  ASSERT_TRUE(WaitUntilPlaying());
  Frame();
  EXPECT_EQ(TextOf("Total"), "00:10");

  struct Step {
    engine::PointerEvent event;
    int64_t frame;  // of the 50
  };
  for (const Step& step : {Step{Down(At(700)), 12}, Step{Move(At(960)), 25}, Step{Move(At(100)), 0},
                           Step{Up(At(1210)), 37}}) {
    Frame({step.event});
    EXPECT_EQ(Manager().GetCurrentFrame(), step.frame) << step.event.position.x;
    EXPECT_FLOAT_EQ(slider->value(), static_cast<float>(step.frame) / kClipFrames);
  }
}

TEST_F(SeekBarTest, DraggingKeepsTheControlsUpAndTheBarFollowsPlaybackWithoutSeeking) {
  BuildPlayScene();
  list->OnListClick(6);
  ASSERT_TRUE(WaitUntilPlaying());
  Frame({Down(At(600))});
  for (int i = 0; i < 40; ++i) {  // four seconds of dragging
    Frame({Move(At(i % 2 ? 600 : 700))}, 0.1);
  }
  EXPECT_TRUE(Shown("Component"));
  EXPECT_TRUE(Shown("BlackBG"));

  int seeks = 0;
  engine::Subscription counting =
      Manager().GetComponent<engine::VideoPlayer>()->seekCompleted.Subscribe([&](engine::VideoPlayer&) { ++seeks; });
  Frame({Up(At(960))});
  ASSERT_TRUE(RunUntil([&] { return seeks > 0; }, 0.0));
  seeks = 0;
  int64_t from = Manager().GetCurrentFrame();
  for (int i = 0; i < 5; ++i) {
    Frame({}, 1.0 / kClipFps);
  }
  EXPECT_EQ(seeks, 0) << "writing the bar from playback seeks nothing";
  EXPECT_EQ(Manager().GetCurrentFrame(), from + 5);
  Frame({}, 0.0);  // the bar may read the player before the player moves on within a frame
  EXPECT_FLOAT_EQ(slider->value(), static_cast<float>(from + 5) / kClipFrames);
  Wait(3.2);
  EXPECT_FALSE(Shown("Component")) << "without touches the controls hide again";
}

}  // namespace
}  // namespace screens_test
