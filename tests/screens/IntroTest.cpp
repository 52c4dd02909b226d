// The logo scenes: each plays its logo video and loads the next scene once the video has ended,
// a looping one at its first end; without a video player the scene stays.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Signal.h"
#include "engine/core/Time.h"
#include "engine/media/VideoClip.h"
#include "engine/media/VideoPlayer.h"
#include "screens/Intro.h"
#include "screens/Intro_2.h"
#include "support/media/TestClips.h"

namespace {

class IntroTest : public ::testing::Test {
 protected:
  IntroTest() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    media_test::ClipSpec clipSpec;
    clipSpec.frames = 10;
    clipSpec.frameRate = 10;  // one second
    auto opened = engine::VideoClip::Open(media_test::SharedClip(clipSpec), "Logo/logo");
    EXPECT_TRUE(opened.ok()) << opened.error();
    if (opened.ok()) {
      clip = opened.value();
    }
  }

  // A logo scene: the "VideoPlayer" object with the logo clip, and the scene's component.
  template <class IntroType>
  void RegisterLogoScene(const std::string& name, bool loop) {
    runtime.Scenes().Register(name, [this, name, loop](engine::Scene&) {
      scenes.push_back(name);
      enteredAt.push_back(engine::Time::frameCount());
      auto& player = engine::SceneObject::Create("VideoPlayer").AddComponent<engine::VideoPlayer>();
      endSubscriptions.push_back(player.loopPointReached.Subscribe([this](engine::VideoPlayer&) {
        if (endedAt.size() < scenes.size()) {
          endedAt.push_back(engine::Time::frameCount());
        }
      }));
      player.playOnAwake = false;
      player.audioOutputMode = engine::VideoAudioOutputMode::None;
      player.SetLooping(loop);
      player.SetClip(clip);
      engine::SceneObject::Create("Intro").AddComponent<IntroType>();
    });
  }

  bool RunUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      runtime.Events().WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(3));
      runtime.Step(0.1);
    }
    return done();
  }

  std::string ActiveScene() { return runtime.Scenes().GetActiveScene().name(); }

  std::shared_ptr<engine::VideoClip> clip;
  std::vector<std::string> scenes;
  std::vector<uint64_t> enteredAt;  // frame in which each scene was built
  std::vector<uint64_t> endedAt;    // frame in which each logo first reached its end
  std::vector<engine::Subscription> endSubscriptions;
  engine::LogCapture log;
  engine::Runtime runtime{engine::Runtime::Options{.manualClock = true}};
};

TEST_F(IntroTest, EachLogoSceneLeadsOnWhenItsVideoEndsALoopingOneAtItsFirstEnd) {
  RegisterLogoScene<UXUI::Intro>("LogoScene_1", false);
  RegisterLogoScene<UXUI::Intro_2>("LogoScene_2", true);
  uint64_t playSceneAt = 0;
  runtime.Scenes().Register("PlayScene", [&](engine::Scene&) {
    scenes.push_back("PlayScene");
    playSceneAt = engine::Time::frameCount();
  });
  runtime.Scenes().LoadScene("LogoScene_1");
  runtime.Step(0.1);

  ASSERT_TRUE(RunUntil([&] { return ActiveScene() == "PlayScene"; }));
  EXPECT_EQ(scenes, (std::vector<std::string>{"LogoScene_1", "LogoScene_2", "PlayScene"}));
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Video Is Over"), 2u) << "once per logo";
  // Each scene came at most one frame after the logo before it ended.
  ASSERT_EQ(enteredAt.size(), 2u);
  ASSERT_EQ(endedAt.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    uint64_t next = i == 0 ? enteredAt[1] : playSceneAt;
    EXPECT_GE(next, endedAt[i]) << i;
    EXPECT_LE(next, endedAt[i] + 1) << i;
  }
}

TEST_F(IntroTest, ALogoSceneWithoutAVideoPlayerStays) {
  runtime.Scenes().Register("LogoScene_1", [](engine::Scene&) {
    engine::SceneObject::Create("Intro").AddComponent<UXUI::Intro>();
  });
  runtime.Scenes().Register("LogoScene_2", [](engine::Scene&) {});
  runtime.Scenes().LoadScene("LogoScene_1");
  runtime.StepFrames(30, 0.1);
  EXPECT_EQ(ActiveScene(), "LogoScene_1");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "Intro: the scene has no object named \"VideoPlayer\"; the logo does not play"));
}

}  // namespace
