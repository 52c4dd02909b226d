// Not a check: draws the play scene's screens to PNG files for a person to look at. Disabled; run
//
//   SCENES_SHOTS=/tmp/shots SCENES_RESOURCES=BUILD/share/tovikmoor tests/scenes_tests
//       --gtest_also_run_disabled_tests --gtest_filter='*Screenshot*'
//
// SCENES_RESOURCES (optional) names a resource folder with the real sample content and artwork
// to draw instead of the generated test clips.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "support/app/SceneFixture.h"
#include "engine/data/Resources.h"
#include "video/VideoPlayerManager.h"

namespace scenes_test {

using testing_support::SceneTest;

namespace {

std::filesystem::path ShotFolder() {
  const char* folder = std::getenv("SCENES_SHOTS");
  std::filesystem::path path = folder && *folder ? folder : "/tmp/scenes-shots";
  std::filesystem::create_directories(path);
  return path;
}

class ScreenshotTool : public SceneTest {
 protected:
  explicit ScreenshotTool(int width = 1920, int height = 1080) : SceneTest(width, height) {
    if (const char* resources = std::getenv("SCENES_RESOURCES"); resources && *resources) {
      engine::Resources::SetRoot(resources);
    }
    Load("PlayScene");
  }

  void Shot(const std::string& name) {
    std::filesystem::path file = ShotFolder() / (name + ".png");
    Screenshot(file);
    EXPECT_TRUE(std::filesystem::file_size(file) > 0) << file;
  }

  // Starts entry `number` and lets it play a little of real time, so a picture is shown.
  void Start(int number) {
    Click("ModifyScreenRate.OnListClick", std::to_string(number));
    ASSERT_TRUE(WaitUntilPlaying());
    for (int frame = 0; frame < 20; ++frame) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }
};

TEST_F(ScreenshotTool, DISABLED_ListAndPlayer) {
  for (int frame = 0; frame < 16; ++frame) {
    Frame();  // the characters wave
  }
  Shot("list");
  BackKey();
  Frame();
  Shot("popup_exit");
  Click("VideoPlayerBackground.ExitNoBtn");

  Start(5);
  ASSERT_TRUE(RunUntil([&] { return Shown("TalkBubble"); }));
  Shot("player_windowed");
  Click("BaseContentsUI.OnDLPopupIcon");
  Shot("popup_download");
  Click("BaseContentsUI.OnDLPopupClr");

  Click("UIVideoComponent.onFullScreen");
  Frame({{engine::PointerEvent::Kind::Down, {960, 540}}, {engine::PointerEvent::Kind::Up, {960, 540}}});
  Frame();
  engine::Rect track = ScreenRect(Obj("SeekTrack"));
  engine::Vector2 at{track.xMin() + 0.6f * track.width, track.center().y};
  Frame({{engine::PointerEvent::Kind::Down, at}, {engine::PointerEvent::Kind::Up, at}});
  for (int frame = 0; frame < 10; ++frame) {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  Shot("player_full");
  Click("UIVideoComponentFull.onFullScreen");

  Click("BaseContentsUI.OnGotoSelectList");
  Drag({1500, 400}, {200, 400});
  Drag({1500, 400}, {200, 400});
  for (int frame = 0; frame < 30; ++frame) {
    Frame();
  }
  Shot("list_scrolled");
  Start(13);
  Click("BaseContentsUI.OnNextButton");
  Frame();
  Shot("popup_offer");
}

class WideScreenshotTool : public ScreenshotTool {
 protected:
  WideScreenshotTool() : ScreenshotTool(2160, 1080) {}
};

TEST_F(WideScreenshotTool, DISABLED_WideList) {
  Frame();
  Shot("list_2160x1080");
}

class SmallScreenshotTool : public ScreenshotTool {
 protected:
  SmallScreenshotTool() : ScreenshotTool(1280, 720) {}
};

TEST_F(SmallScreenshotTool, DISABLED_SmallPlayer) {
  Shot("list_1280x720");
  Start(3);
  Shot("player_1280x720");
}

}  // namespace
}  // namespace scenes_test
