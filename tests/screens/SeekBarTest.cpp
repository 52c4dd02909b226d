// The seek bar on a playing episode, touched where it is drawn: press, drag and release seek to
// the touched point, keep the windowed controls up, and the bar written from playback never
// seeks.

#include <gtest/gtest.h>

#include "engine/media/VideoPlayer.h"
#include "engine/ui/Slider.h"
#include "support/app/SceneFixture.h"
#include "video/VideoPlayerManager.h"

namespace screens_test {
namespace {

class SeekBarTest : public testing_support::SceneTest {
 protected:
  SeekBarTest() : SceneTest(1920, 1080, Clips::TenSeconds) { Load("PlayScene"); }

  static UXManager::VideoPlayerManager& Manager() { return *UXManager::VideoPlayerManager::Instance(); }
  engine::Slider& Bar() { return *Obj("SeekBar").GetComponent<engine::Slider>(); }
  // The point `fraction` of the way along the drawn track, from its left end.
  engine::Vector2 At(float fraction) {
    engine::Rect track = ScreenRect(Obj("SeekTrack"));
    return {track.xMin() + fraction * track.width, track.center().y};
  }
};

TEST_F(SeekBarTest, PressDragAndReleaseSeekToTheTouchedPoint) {
  ChooseEntry(6);
  ASSERT_TRUE(WaitUntilPlaying());
  Frame();
  EXPECT_EQ(TextOf("TotalTime"), "00:10");

  struct Step {
    engine::PointerEvent event;
    int64_t frame;  // of the 50
  };
  for (const Step& step : {Step{Down(At(0.24f)), 12}, Step{Move(At(0.5f)), 25}, Step{Move(At(-0.3f)), 0},
                           Step{Up(At(0.75f)), 37}}) {
    Frame({step.event});
    EXPECT_EQ(Manager().GetCurrentFrame(), step.frame) << step.event.position.x;
    EXPECT_FLOAT_EQ(Bar().value(), static_cast<float>(step.frame) / kLongClipFrames);
  }
}

TEST_F(SeekBarTest, DraggingKeepsTheControlsUpAndTheBarFollowsPlaybackWithoutSeeking) {
  ChooseEntry(6);
  ASSERT_TRUE(WaitUntilPlaying());
  Frame({Down(At(0.1f))});
  for (int i = 0; i < 40; ++i) {  // four seconds of dragging
    Frame({Move(At(i % 2 ? 0.1f : 0.2f))}, 0.1);
  }
  EXPECT_TRUE(Shown("ControlPanel"));
  EXPECT_TRUE(Shown("BlackBG"));

  int seeks = 0;
  engine::Subscription counting =
      Manager().GetComponent<engine::VideoPlayer>()->seekCompleted.Subscribe([&](engine::VideoPlayer&) { ++seeks; });
  Frame({Up(At(0.5f))});
  ASSERT_TRUE(RunUntil([&] { return seeks > 0; }, 0.0));
  seeks = 0;
  int64_t from = Manager().GetCurrentFrame();
  for (int i = 0; i < 5; ++i) {
    Frame({}, 1.0 / kLongClipFps);
  }
  EXPECT_EQ(seeks, 0) << "writing the bar from playback seeks nothing";
  EXPECT_EQ(Manager().GetCurrentFrame(), from + 5);
  Frame({}, 0.0);  // the bar may read the player before the player moves on within a frame
  EXPECT_FLOAT_EQ(Bar().value(), static_cast<float>(from + 5) / kLongClipFrames);
  Wait(3.2);
  EXPECT_FALSE(Shown("ControlPanel")) << "without touches the controls hide again";
}

}  // namespace
}  // namespace screens_test
