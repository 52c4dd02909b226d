// Playback of generated clips on a manual clock: what preparing tells, which frame is shown
// after each step, pausing, frame-exact seeks, the loop point, draw sizes and render targets.
// Every check of a picture reads the frame number the clip drew into it.

#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"

namespace media_test {
namespace {

using engine::VideoPlayer;

// The playback tests run once per encoder: H.264 (with B-frames) and MPEG-4 part 2.
class VideoPlaybackTest : public MediaTest, public ::testing::WithParamInterface<std::string> {
 protected:
  ClipSpec MakeSpec(int frames = 45) const {
    ClipSpec clipSpec;
    clipSpec.frames = frames;
    clipSpec.encoder = GetParam();
    return clipSpec;
  }
};

TEST_P(VideoPlaybackTest, PrepareTellsSizeRateFrameCountAndLengthAndShowsFrameZero) {
  VideoPlayer& player = NewPlayer(SharedClip(MakeSpec(45)).string());
  EventRecord record(player);
  PrepareAndWait(player);

  EXPECT_EQ(player.width(), 64);
  EXPECT_EQ(player.height(), 48);
  EXPECT_DOUBLE_EQ(player.frameRate(), 30.0);
  EXPECT_EQ(player.frameCount(), 45u);
  EXPECT_NEAR(player.length(), 1.5, 1e-3);
  EXPECT_FALSE(player.hasAudio());
  EXPECT_EQ(player.frame(), 0);
  EXPECT_FALSE(player.isPlaying());
  ASSERT_NE(player.texture(), nullptr);
  EXPECT_EQ(player.texture()->width(), 64);
  EXPECT_EQ(ShownNumber(player), 0);
  EXPECT_EQ(record.events(), std::vector<std::string>{"prepared"});
}

TEST_P(VideoPlaybackTest, EachStepOfOneFrameShowsTheNextFrameAndBigStepsDropFrames) {
  VideoPlayer& player = NewPlayer(SharedClip(MakeSpec(45)).string());
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  ASSERT_TRUE(player.isPlaying());

  for (int n = 1; n <= 20; ++n) {
    StepFrame();
    ASSERT_EQ(player.frame(), n);
    ASSERT_EQ(ShownNumber(player), n);
  }
  EXPECT_EQ(player.presentedFrames(), 21u);
  EXPECT_EQ(player.droppedFrames(), 0u);
  EXPECT_NEAR(player.time(), 20.0 / 30, 1e-6);

  runtime.Step(4.0 / 30);  // frames 21..23 are late: only 24 is shown
  EXPECT_EQ(ShownNumber(player), 24);
  EXPECT_EQ(player.droppedFrames(), 3u);
  EXPECT_EQ(player.presentedFrames(), 22u);
}

TEST_P(VideoPlaybackTest, PauseHoldsThePictureAndTimeUntilPlayResumes) {
  VideoPlayer& player = NewPlayer(SharedClip(MakeSpec(45)).string());
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  for (int n = 0; n < 5; ++n) {
    StepFrame();
  }
  player.Pause();
  EXPECT_FALSE(player.isPlaying());
  EXPECT_TRUE(player.isPaused());
  for (int n = 0; n < 10; ++n) {
    StepFrame();
  }
  EXPECT_EQ(ShownNumber(player), 5);
  EXPECT_NEAR(player.time(), 5.0 / 30, 1e-6);

  PlayAndWait(player, record);
  StepFrame();
  EXPECT_EQ(ShownNumber(player), 6);
  EXPECT_EQ(record.Count("started"), 2u);
}

TEST_P(VideoPlaybackTest, SeeksShowExactlyTheTargetFrameForwardAndBackward) {
  VideoPlayer& player = NewPlayer(SharedClip(MakeSpec(45)).string());
  EventRecord record(player);
  PrepareAndWait(player);

  // Keyframes every 10 frames: targets on, just after and just before them, both directions.
  for (int64_t target : {20, 5, 44, 0, 13, 13, 29, 9, 31, 1}) {
    size_t seeks = record.Count("seek");
    player.SetFrame(target);
    EXPECT_EQ(player.frame(), target);
    ASSERT_TRUE(PumpUntil([&] { return record.Count("seek") == seeks + 1; })) << "seek to " << target;
    EXPECT_EQ(player.frame(), target);
    EXPECT_EQ(ShownNumber(player), target) << "seek to " << target;
    EXPECT_NEAR(player.time(), static_cast<double>(target) / 30, 1e-6);
  }
  EXPECT_FALSE(player.isPlaying());  // seeking does not start a paused player

  PlayAndWait(player, record);
  StepFrame();
  EXPECT_EQ(ShownNumber(player), 2);
}

TEST_P(VideoPlaybackTest, SeekTargetsOutsideTheClipAreClamped) {
  VideoPlayer& player = NewPlayer(SharedClip(MakeSpec(45)).string());
  EventRecord record(player);
  PrepareAndWait(player);

  player.SetFrame(1000);
  EXPECT_EQ(player.frame(), 44);
  ASSERT_TRUE(PumpUntil([&] { return record.Count("seek") == 1; }));
  EXPECT_EQ(ShownNumber(player), 44);

  player.SetFrame(-5);
  ASSERT_TRUE(PumpUntil([&] { return record.Count("seek") == 2; }));
  EXPECT_EQ(ShownNumber(player), 0);
}

TEST_P(VideoPlaybackTest, SeekWhilePlayingGoesOnFromTheTarget) {
  VideoPlayer& player = NewPlayer(SharedClip(MakeSpec(45)).string());
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  StepFrame();
  StepFrame();

  player.SetFrame(30);
  StepFrame();  // the seek completes in this frame; the clock restarts from the target
  EXPECT_EQ(ShownNumber(player), 30);
  for (int n = 31; n <= 35; ++n) {
    StepFrame();
    ASSERT_EQ(ShownNumber(player), n);
  }
  PumpUntil([&] { return record.Count("seek") == 1; });
  EXPECT_EQ(record.Count("seek"), 1u);
  EXPECT_TRUE(player.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Encoders, VideoPlaybackTest, ::testing::Values("libx264", "mpeg4"));

class VideoPlayerTest : public MediaTest {};

TEST_F(VideoPlayerTest, ALoopingClipSendsTheLoopPointAndStartsAgainFromFrameZero) {
  VideoPlayer& player = NewPlayer(SharedClip().string());  // 30 frames
  player.SetLooping(true);
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);

  for (int n = 1; n < 30; ++n) {
    StepFrame();
  }
  EXPECT_EQ(ShownNumber(player), 29);
  EXPECT_EQ(record.Count("loop"), 0u);
  StepFrame();  // the end of frame 29
  EXPECT_EQ(record.Count("loop"), 1u);
  EXPECT_EQ(ShownNumber(player), 0);
  EXPECT_TRUE(player.isPlaying());
  for (int n = 1; n < 30; ++n) {
    StepFrame();
    ASSERT_EQ(ShownNumber(player), n);
  }
  StepFrame();
  EXPECT_EQ(record.Count("loop"), 2u);
  EXPECT_EQ(record.Count("seek"), 0u);  // restarting is not a seek of the caller's
}

TEST_F(VideoPlayerTest, AClipThatDoesNotLoopStopsOnItsLastFrameAndPlayStartsItAgain) {
  VideoPlayer& player = NewPlayer(SharedClip().string());
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);

  for (int n = 1; n <= 30; ++n) {
    StepFrame();
  }
  EXPECT_EQ(record.Count("loop"), 1u);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.frame(), 29);
  for (int n = 0; n < 10; ++n) {
    StepFrame();
  }
  EXPECT_EQ(record.Count("loop"), 1u);
  EXPECT_EQ(ShownNumber(player), 29);

  PlayAndWait(player, record);
  EXPECT_EQ(ShownNumber(player), 0);
  StepFrame();
  EXPECT_EQ(ShownNumber(player), 1);
}

TEST_F(VideoPlayerTest, FrameReadyEventsComeForEveryShownFrameOnlyWhenAskedFor) {
  VideoPlayer& player = NewPlayer(SharedClip().string());
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  StepFrame();
  EXPECT_EQ(record.Count("frame 1"), 0u);

  player.sendFrameReadyEvents = true;
  StepFrame();
  StepFrame();
  runtime.Step(2.0 / 30);  // frame 4 dropped: no event for it
  EXPECT_EQ(record.events(),
            (std::vector<std::string>{"prepared", "started", "frame 2", "frame 3", "frame 5"}));
}

TEST_F(VideoPlayerTest, TheTextureTakesTheDrawSizeItIsAskedForAndGoesBack) {
  VideoPlayer& player = NewPlayer(SharedClip().string());
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  std::shared_ptr<engine::VideoTexture> texture = player.videoTexture();
  ASSERT_NE(texture, nullptr);

  texture->RequestDrawSize(200, 150);
  StepFrame();
  EXPECT_EQ(texture->width(), 200);
  EXPECT_EQ(texture->height(), 150);
  EXPECT_EQ(ReadFrameNumber(*texture), 1);
  uint64_t version = texture->version();

  texture->RequestDrawSize(0, 0);
  StepFrame();
  EXPECT_EQ(texture->width(), 64);
  EXPECT_EQ(texture->height(), 48);
  EXPECT_EQ(ReadFrameNumber(*texture), 2);
  EXPECT_GT(texture->version(), version);
  EXPECT_EQ(player.texture(), texture);  // the same texture object all along
}

// The first picture is written before anything has drawn the texture, and a paused picture is
// not written again by playing: a new draw size (the first draw, a change of layout) must be met
// by the picture already on the texture, at once, or the drawer scales a full picture.
TEST_F(VideoPlayerTest, ANewDrawSizeIsMetAtOnceByThePictureOnTheTexture) {
  VideoPlayer& player = NewPlayer(SharedClip().string());
  EventRecord record(player);
  PrepareAndWait(player);
  std::shared_ptr<engine::VideoTexture> texture = player.videoTexture();
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->width(), 64);  // the clip's own size: nothing has drawn it yet

  uint64_t version = texture->version();
  texture->RequestDrawSize(200, 150);
  EXPECT_EQ(texture->width(), 200);
  EXPECT_EQ(texture->height(), 150);
  EXPECT_EQ(ReadFrameNumber(*texture), 0);
  EXPECT_GT(texture->version(), version);

  StepFrame();  // paused: no new picture comes
  EXPECT_EQ(texture->width(), 200);
  EXPECT_EQ(ReadFrameNumber(*texture), 0);
  version = texture->version();
  texture->RequestDrawSize(200, 150);  // the same size: nothing is written again
  EXPECT_EQ(texture->version(), version);

  PlayAndWait(player, record);
  StepFrame();
  texture->RequestDrawSize(120, 90);  // playing: the picture shown now, at the new size
  EXPECT_EQ(texture->width(), 120);
  EXPECT_EQ(texture->height(), 90);
  EXPECT_EQ(ReadFrameNumber(*texture), 1);
}

TEST_F(VideoPlayerTest, RenderTextureModeWritesIntoTheTargetTexture) {
  VideoPlayer& player = NewPlayer(SharedClip().string());
  auto target = std::make_shared<engine::RenderTexture>(32, 24, 16);
  ASSERT_TRUE(target->Create());
  player.renderMode = engine::VideoRenderMode::RenderTexture;
  player.targetTexture = target;
  EventRecord record(player);
  PrepareAndWait(player);

  EXPECT_EQ(player.texture(), target);
  EXPECT_EQ(ReadFrameNumber(*target), 0);
  PlayAndWait(player, record);
  StepFrame();
  EXPECT_EQ(ReadFrameNumber(*target), 1);
}

TEST_F(VideoPlayerTest, MaterialOverrideModeSetsTheTextureOnTheRenderersMaterial) {
  VideoPlayer& player = NewPlayer(SharedClip().string());
  auto& renderer = player.sceneObject().AddComponent<engine::MeshRenderer>();
  renderer.SetMaterial(engine::Material::Create(engine::Shader::Find("Unlit/Texture")));
  player.renderMode = engine::VideoRenderMode::MaterialOverride;
  player.targetMaterialRenderer = &renderer;
  PrepareAndWait(player);

  ASSERT_NE(player.videoTexture(), nullptr);
  EXPECT_EQ(renderer.material()->mainTexture(), player.texture());
  EXPECT_EQ(ReadFrameNumber(*renderer.material()->mainTexture()), 0);
}

TEST_F(VideoPlayerTest, FileUrlsArePercentDecoded) {
  std::filesystem::path file = temp / "clip #1 50%.mp4";
  std::filesystem::copy_file(SharedClip(), file);
  std::string encoded = (temp.path() / "clip%20%231%2050%25.mp4").string();

  for (const std::string& url : {"file://" + encoded, "file://localhost" + encoded, file.string()}) {
    VideoPlayer& player = NewPlayer(url);
    PrepareAndWait(player);
    EXPECT_EQ(player.frameCount(), 30u) << url;
  }
}

TEST_F(VideoPlayerTest, StopEndsThePlaybackAndPrepareStartsAgain) {
  VideoPlayer& player = NewPlayer(SharedClip().string());
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  for (int n = 0; n < 5; ++n) {
    StepFrame();
  }
  player.Stop();
  EXPECT_FALSE(player.isPrepared());
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.frame(), -1);
  EXPECT_EQ(player.time(), 0);
  EXPECT_EQ(ShownNumber(player), 5);  // the texture keeps the last picture

  player.Play();  // prepares, then plays from frame 0
  ASSERT_TRUE(PumpUntil([&] { return record.Count("started") == 2; }));
  EXPECT_EQ(ShownNumber(player), 0);
  StepFrame();
  EXPECT_EQ(ShownNumber(player), 1);
  EXPECT_EQ(record.Count("prepared"), 2u);
}

}  // namespace
}  // namespace media_test

namespace media_test {
namespace {

// Lockstep runs: a clip with sound is paced by the engine's clock, one frame per step.
TEST_F(MediaTest, PacingByTheEngineClockMakesAClipWithSoundStepExactly) {
  engine::VideoPlayer::SetPaceByEngineClock(true);
  ClipSpec clipSpec;
  clipSpec.frames = 30;
  clipSpec.sound = true;
  engine::VideoPlayer& player = NewPlayer(SharedClip(clipSpec).string(), true);
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  for (int n = 1; n <= 10; ++n) {
    StepFrame();
    ASSERT_EQ(ShownNumber(player), n);
  }
  engine::VideoPlayer::SetPaceByEngineClock(false);
}

}  // namespace
}  // namespace media_test
