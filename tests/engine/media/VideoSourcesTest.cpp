// Where videos come from besides plain files: packaged clips through Resources, HTTPS servers
// (verified against ca_file), and the sound card's clock for clips with sound.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "engine/core/Log.h"
#include "engine/data/Config.h"
#include "engine/data/Resources.h"
#include "engine/media/AudioOutput.h"
#include "engine/media/MediaLoaders.h"
#include "engine/media/VideoClip.h"
#include "support/HttpsServer.h"

namespace media_test {
namespace {

using engine::VideoPlayer;
using testing::HasSubstr;

// Resources and Config hold process-wide state, so TearDown puts both back for the tests that
// follow. It runs after a failed ASSERT too, and before the fixture's own members are destroyed.
class VideoSourcesTest : public MediaTest {
 protected:
  void TearDown() override {
    engine::Resources::Clear();
    engine::Config::Global().Reset();
  }
};

TEST_F(VideoSourcesTest, PackagedClipsLoadThroughResourcesAndPlay) {
  std::filesystem::create_directories(temp / "Sample");
  std::filesystem::copy_file(SharedClip(), temp / "Sample" / "trailer.mp4");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before a loader can look at it.
  std::ofstream(temp / "Sample" / "broken.mp4") << "not a video";
  engine::Resources::SetRoot(temp.path());
  engine::RegisterMediaLoaders();

  // The name is the path under the root without its extension; the loader finds the .mp4 itself.
  auto clip = engine::Resources::Load<engine::VideoClip>("Sample/trailer");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name, "trailer");
  EXPECT_EQ(clip->resourcePath(), "Sample/trailer");
  EXPECT_EQ(clip->filePath(), temp / "Sample" / "trailer.mp4");
  EXPECT_EQ(clip->width(), 64);
  EXPECT_EQ(clip->height(), 48);
  EXPECT_DOUBLE_EQ(clip->frameRate(), 30.0);
  EXPECT_EQ(clip->frameCount(), 30u);
  // 30 frames at 30 fps make 1.0 s.
  EXPECT_NEAR(clip->length(), 1.0, 1e-3);

  VideoPlayer& player = NewPlayer("");
  player.SetClip(clip);
  EXPECT_EQ(player.source(), engine::VideoSource::VideoClip);
  EXPECT_EQ(player.frameCount(), 30u);  // known from the clip before preparing
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  // Playing starts on frame 0 and each StepFrame moves on by one frame, so three steps end on
  // frame 3.
  for (int n = 0; n < 3; ++n) {
    StepFrame();
  }
  EXPECT_EQ(ShownNumber(player), 3);

  engine::LogCapture log;
  // The file is there but cannot be opened as a video: the load yields null and logs the reason.
  EXPECT_EQ(engine::Resources::Load<engine::VideoClip>("Sample/broken"), nullptr);
  EXPECT_TRUE(log.ContainsPart("Sample/broken is not a playable video: Cannot open"));
}

TEST_F(VideoSourcesTest, AClipIsProbedOncePerFileFromAPrefetchOrTheFirstLoadAndAgainWhenReplaced) {
  std::filesystem::create_directories(temp / "Sample");
  std::filesystem::copy_file(SharedClip(), temp / "Sample" / "tovik_1.mp4");
  std::filesystem::copy_file(SharedClip(), temp / "Sample" / "tovik_2.mp4");
  engine::Resources::SetRoot(temp.path());
  engine::RegisterMediaLoaders();
  // The missing name sits beside a good one to show that it does not spoil the prefetch; its
  // message is checked at the end, from an ordinary Load.
  engine::PrefetchVideoClips({"Sample/tovik_1", "Sample/missing"});

  auto prefetched = engine::Resources::Load<engine::VideoClip>("Sample/tovik_1");
  ASSERT_NE(prefetched, nullptr);
  EXPECT_EQ(prefetched->frameCount(), 30u);
  // Equal pointers are the evidence: the second load hands back the same clip object.
  EXPECT_EQ(engine::Resources::Load<engine::VideoClip>("Sample/tovik_1"), prefetched) << "probed once";
  auto loaded = engine::Resources::Load<engine::VideoClip>("Sample/tovik_2");
  ASSERT_NE(loaded, nullptr);
  // Both files have the same bytes, yet each path gets its own clip.
  EXPECT_NE(loaded, prefetched);
  EXPECT_EQ(engine::Resources::Load<engine::VideoClip>("Sample/tovik_2"), loaded) << "probed once";

  // A new episode file in place of the old one is probed again.
  std::filesystem::remove(temp / "Sample" / "tovik_2.mp4");
  ClipSpec longer;
  longer.frames = 45;
  ASSERT_TRUE(WriteClip(temp / "Sample" / "tovik_2.mp4", longer));
  // The path is unchanged, so only the count tells the clips apart: a kept result would still say
  // 30 frames.
  auto replaced = engine::Resources::Load<engine::VideoClip>("Sample/tovik_2");
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->frameCount(), 45u);

  engine::LogCapture log;
  EXPECT_EQ(engine::Resources::Load<engine::VideoClip>("Sample/missing"), nullptr);
  EXPECT_TRUE(log.ContainsPart("no resource at Sample/missing"));
}

TEST_F(VideoSourcesTest, HttpsSourcesAreVerifiedAgainstTheConfiguredCaFile) {
  testing_support::HttpsServer server;
  std::string bytes = ReadBytes(SharedClip());
  // The handler owns a copy of the bytes, since httplib answers requests on its own threads.
  server.On("GET", "/clip.mp4", [bytes](const httplib::Request&, httplib::Response& response) {
    response.set_content(bytes, "video/mp4");
  });

  VideoPlayer& untrusted = NewPlayer(server.url("/clip.mp4"));
  EventRecord refused(untrusted);
  untrusted.Prepare();
  // Waits for an event of any kind, so a player that wrongly prepares fails the next check at once
  // instead of running into the timeout.
  ASSERT_TRUE(PumpUntil([&] { return !refused.events().empty(); }));
  ASSERT_EQ(refused.Errors().size(), 1u);
  EXPECT_THAT(refused.Errors()[0], HasSubstr("Cannot open " + server.url("/clip.mp4") + ": "));
  EXPECT_THAT(refused.Errors()[0], HasSubstr("certificate"));  // FFmpeg's reason, not only its code

  // Set only after the refusal, with the same server and URL, so the CA file is the one thing that
  // differs between the two players.
  ASSERT_TRUE(engine::Config::Global().Set("ca_file", server.certFile().string()).ok());
  VideoPlayer& trusted = NewPlayer(server.url("/clip.mp4"));
  PrepareAndWait(trusted);
  EXPECT_EQ(trusted.frameCount(), 30u);
  EXPECT_EQ(ShownNumber(trusted), 0);
}

TEST_F(VideoSourcesTest, TheSoundCardsClockPacesAClipWithSound) {
  ASSERT_NE(engine::AudioOutput::Shared(), nullptr) << "no audio device, not even SDL's dummy driver";
  ClipSpec clipSpec;
  clipSpec.sound = true;
  // 90 frames last 3 s, which leaves room after the seek to frame 60 (2.0 s) for the checks up to
  // 2.6 s.
  clipSpec.frames = 90;
  VideoPlayer& player = NewPlayer(SharedClip(clipSpec).string(), true);
  EventRecord record(player);
  PrepareAndWait(player);
  EXPECT_TRUE(player.hasAudio());
  PlayAndWait(player, record);

  // The pump advances no engine time: only the sound moves the video on, at real-time pace.
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] { return player.time() >= 0.5; }, std::chrono::seconds(5)));
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Less than the full 0.5 s, because some sound may have played before the start was taken; a
  // clock that ran freely would arrive much sooner.
  EXPECT_GT(wall, 0.35);
  // At 0.5 s the clock stands at frame 15, and the picture may be up to two frames away from it.
  EXPECT_NEAR(static_cast<double>(player.frame()), player.time() * 30, 2.0);
  EXPECT_EQ(ShownNumber(player), player.frame());

  player.Pause();
  double paused = player.time();
  // The condition never holds, so this pumps for the whole 300 ms; a clock still running would
  // move far more than the tolerance.
  PumpUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_NEAR(player.time(), paused, 1e-9);

  PlayAndWait(player, record);
  ASSERT_TRUE(PumpUntil([&] { return player.time() >= paused + 0.2; }, std::chrono::seconds(5)));

  player.SetFrame(60);  // the sound follows the seek and the clock goes on from there
  ASSERT_TRUE(PumpUntil([&] { return record.Count("seek") == 1; }));
  EXPECT_EQ(ShownNumber(player), 60);
  // Frame 66 is due at 2.2 s. The bound below leaves 0.4 s for late polling and catches a clock
  // that leapt ahead after the seek.
  ASSERT_TRUE(PumpUntil([&] { return player.frame() >= 66; }, std::chrono::seconds(5)));
  EXPECT_LT(player.time(), 2.6);
  EXPECT_TRUE(record.Errors().empty());
}

}  // namespace
}  // namespace media_test
