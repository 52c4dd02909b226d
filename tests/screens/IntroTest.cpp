// The logo scenes as the app builds them: each plays its logo video and loads the next scene once
// the video has ended, a looping one at its first end; without a video player the scene stays.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Signal.h"
#include "engine/core/Time.h"
#include "engine/media/VideoPlayer.h"
#include "screens/Intro.h"
#include "support/app/SceneFixture.h"

namespace screens_test {
namespace {

class IntroTest : public testing_support::SceneTest {
 protected:
  std::string ActiveScene() { return runtime.Scenes().GetActiveScene().name(); }
};

TEST_F(IntroTest, EachLogoSceneLeadsOnWhenItsVideoEndsALoopingOneAtItsFirstEnd) {
  std::vector<std::string> scenes;
  std::vector<uint64_t> enteredAt;  // frame in which each scene was built
  std::vector<uint64_t> endedAt;    // frame in which each logo first reached its end
  std::vector<engine::Subscription> endSubscriptions;
  // Called after every frame: notes a newly built scene and follows its logo's end.
  auto follow = [&] {
    const std::string now = ActiveScene();
    if (scenes.empty() || scenes.back() != now) {
      scenes.push_back(now);
      enteredAt.push_back(engine::Time::frameCount());
      if (now != "PlayScene") {
        auto* player = Obj("VideoPlayer").GetComponent<engine::VideoPlayer>();
        // The second logo loops here: a looping logo leads on at its first end too.
        player->SetLooping(now == "LogoScene_2");
        endSubscriptions.push_back(player->loopPointReached.Subscribe([&](engine::VideoPlayer&) {
          if (endedAt.size() < scenes.size()) {
            endedAt.push_back(engine::Time::frameCount());
          }
        }));
      }
    }
    return now == "PlayScene";
  };
  runtime.Scenes().LoadScene("LogoScene_1");
  Frame();

  ASSERT_TRUE(RunUntil(follow));
  EXPECT_EQ(scenes, (std::vector<std::string>{"LogoScene_1", "LogoScene_2", "PlayScene"}));
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Video Is Over"), 2u) << "once per logo";
  // Each scene came at most one frame after the logo before it ended.
  ASSERT_EQ(endedAt.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_GE(enteredAt[i + 1], endedAt[i]) << i;
    EXPECT_LE(enteredAt[i + 1], endedAt[i] + 1) << i;
  }
}

// A scene of its own: the logo component with nothing to play.
TEST_F(IntroTest, ALogoSceneWithoutAVideoPlayerStays) {
  runtime.Scenes().Register("LogoScene_1", [](engine::Scene&) {
    engine::SceneObject::Create("Intro").AddComponent<UXUI::Intro>();
  });
  Load("LogoScene_1");
  for (int frame = 0; frame < 30; ++frame) {
    Frame({}, 0.1);
  }
  EXPECT_EQ(ActiveScene(), "LogoScene_1");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "Intro: the scene has no object named \"VideoPlayer\"; the logo does not play"));
}

}  // namespace
}  // namespace screens_test
