// The controller made from its template, its shared catalogue number, and callbacks that reach
// the latest play only.

#include <gtest/gtest.h>

#include "VideoTestSupport.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/media/VideoClip.h"
#include "video/VideoPlayerController.h"
#include "video/VideoPlayerTest.h"
#include "video/VideoTemplates.h"

namespace video_test {
namespace {

using UXManager::VideoPlayerController;
using UXUI::VideoPlayerTest;

class VideoPlayerControllerTest : public VideoTest {
 protected:
  VideoPlayerControllerTest() { UXManager::RegisterVideoTemplates(); }
  ~VideoPlayerControllerTest() override { engine::Resources::Clear(); }
};

TEST_F(VideoPlayerControllerTest, TheTestComponentMakesTheControllerFromItsTemplateWhenItStarts) {
  engine::SceneObject::Create("Starter").AddComponent<VideoPlayerTest>();
  EXPECT_FALSE(VideoPlayerTest::controller) << "none before Start";
  runtime.Step(1.0 / 30);
  ASSERT_TRUE(VideoPlayerTest::controller);
  EXPECT_EQ(VideoPlayerTest::controller.get(), engine::FindObjectOfType<VideoPlayerController>());
  EXPECT_EQ(VideoPlayerTest::controller->sceneObject().name(), "VideoPlayer(Clone)");

  // The number is one value for the whole app, stored as given.
  auto& other = engine::SceneObject::Create("Other").AddComponent<VideoPlayerController>();
  VideoPlayerTest::controller->setVideoNumber(-1);
  EXPECT_EQ(other.getVideoNumber(), -1);
  other.setVideoNumber(100);
  EXPECT_EQ(VideoPlayerController::_curVideoNumber, 100);
}

TEST_F(VideoPlayerControllerTest, ReportsReachTheCallbacksOfTheLatestPlayOnly) {
  MakeContainer();
  auto& controller = engine::SceneObject::Create("Controller").AddComponent<VideoPlayerController>();
  auto clip = engine::VideoClip::Open(Clip(10), "Sample/ten");
  ASSERT_TRUE(clip.ok()) << clip.error();
  std::vector<std::string> calls;
  controller.PlayVideo(clip.value(), [&](bool ok) { calls.push_back(std::string("first loaded ") + (ok ? "true" : "false")); },
                       [&] { calls.push_back("first completed"); });
  controller.PlayVideo(clip.value(), [&](bool ok) { calls.push_back(std::string("second loaded ") + (ok ? "true" : "false")); },
                       [&] { calls.push_back("second completed"); });
  ASSERT_TRUE(RunUntil([&] { return !calls.empty() && calls.back() == "second completed"; }));
  EXPECT_EQ(calls, (std::vector<std::string>{"second loaded true", "second completed"}));
  EXPECT_EQ(controller._videoClip, clip.value());

  // A play with no callbacks reports nothing, also to the earlier ones.
  calls.clear();
  controller.PlayVideo(clip.value(), nullptr, nullptr);
  ASSERT_TRUE(RunUntil([&] { return log.Count("OnCompleteCallback!!!") >= 2; }));
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace video_test
