// The break screen in the play scene: an episode that plays when the day's limit comes goes on,
// but not past the grace of 10 minutes, after which the player returns to the list and the break
// covers it. The clip is longer than the grace (12 min at 1 frame a second), the wall clock set
// for the run, 14:59 of a 15-minute limit watched that day.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/app/SceneFixture.h"
#include "engine/data/PlayerPrefs.h"
#include "screens/ScreenTimeBreak.h"
#include "support/media/TestClips.h"
#include "video/VideoPlayerManager.h"

namespace scenes_test {

using testing_support::SceneTest;

namespace {

class ScreenTimeBreakTest : public SceneTest {
 protected:
  ScreenTimeBreakTest() {
    setenv("TOVIK_TEST_LOCAL_TIME", "2026-12-25T10:00", 1);
    media_test::ClipSpec shape;
    shape.frameRate = 1;
    shape.frames = 12 * 60;
    shape.keyframeInterval = 10;
    PackageClip(media_test::SharedClip(shape), "Sample/tovik_1");
    // 2026-12-25 10:00 local is 1798192800 local seconds; 899000 ms of 15 min watched that day.
    std::filesystem::path prefs = temp / "data" / "prefs.json";
    std::filesystem::create_directories(prefs.parent_path());
    std::ofstream(prefs) << R"({"app_start": 1, "screen_time_limit": 15, "screen_time": "1798192800/899000/0"})";
    engine::PlayerPrefs::Close();
    engine::PlayerPrefs::Open(prefs);
  }
  ~ScreenTimeBreakTest() override { unsetenv("TOVIK_TEST_LOCAL_TIME"); }

  bool Playing() {
    auto* manager = UXManager::VideoPlayerManager::Instance();
    return manager && manager->IsPlaying();
  }
  void Play(double seconds) {
    for (int step = 0; step < static_cast<int>(seconds); ++step) {
      Frame({}, 1.0);
    }
  }
};

TEST_F(ScreenTimeBreakTest, TheEpisodePlayingGoesOnForTheGraceThenTheBreakCoversTheList) {
  Load("PlayScene");
  EXPECT_FALSE(UXUI::ScreenTimeBreak::Shown()) << "a minute is left";
  Click("ModifyScreenRate.OnListClick", "1");
  ASSERT_TRUE(WaitUntilPlaying());
  Play(5);
  ASSERT_TRUE(UXUI::ScreenTimeBreak::Find()->keeper()->LimitReached());
  Play(9 * 60);
  EXPECT_TRUE(Playing()) << "within the grace the episode plays on";
  EXPECT_FALSE(Shown("SelectList"));
  Play(70);
  EXPECT_FALSE(Playing()) << "past the grace";
  EXPECT_TRUE(Shown("SelectList"));
  EXPECT_TRUE(UXUI::ScreenTimeBreak::Shown());
}

}  // namespace
}  // namespace scenes_test
