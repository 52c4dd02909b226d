// The video manager through its public API, on generated clips whose pictures carry their frame
// numbers: observers and notification order, stopping, the end of a video and its hand-off,
// seeking, getters before any video, file URLs and marked files, autoPlay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "VideoTestSupport.h"
#include "engine/media/VideoClip.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"

namespace video_test {
namespace {

using engine::LogLevel;
using UXManager::VideoPlayerManager;
using Events = std::vector<std::string>;

class VideoPlayerManagerTest : public VideoTest {
 protected:
  // Plays `frames` frames of clip from its path into the test's raw image and waits until it
  // has started.
  void PlayAndWaitStarted(RecordingObserver& observer, int frames = 30, bool loop = false) {
    Manager().PlayVideo(Clip(frames).string(), loop, rawImage, true);
    ASSERT_TRUE(PumpUntil([&] { return observer.Count("play") > 0; }));
  }
  // Seeks by `seek` and waits for the seek to land.
  void SeekAndWait(const std::function<void()>& seek) {
    size_t before = log.Count("VideoSeekCompleted!");
    seek();
    ASSERT_TRUE(PumpUntil([&] { return log.Count("VideoSeekCompleted!") > before; }));
  }

  void SetUp() override { MakeContainer(); }
};

TEST_F(VideoPlayerManagerTest, RegisteringTwiceIsRefusedAndEventsArriveOnce) {
  RecordingObserver observer;
  EXPECT_TRUE(Manager().RegisterObserver(&observer));
  EXPECT_FALSE(Manager().RegisterObserver(&observer));
  PlayAndWaitStarted(observer);
  Manager().Pause();
  EXPECT_EQ(observer.events, (Events{"prepare", "play", "pause true"}));
  Manager().UnregisterObserver(&observer);
  Manager().UnregisterObserver(&observer);  // not registered any more: nothing happens
  Manager().Play();
  EXPECT_EQ(observer.events.size(), 3u);
}

TEST_F(VideoPlayerManagerTest, AnObserverLeavingInsideDoneDoesNotStopTheOthersAndTheHandOffComesLast) {
  Events order;
  RecordingObserver first("first"), second("second");
  first.shared = second.shared = &order;
  first.onEvent = [&](const std::string& event) {
    if (event == "done") {
      Manager().UnregisterObserver(&first);
    }
  };
  Manager().RegisterObserver(&first);
  Manager().RegisterObserver(&second);
  std::filesystem::path file = CopyOfClip("episode.mp4", 10);
  VideoPlayerManager::SetEndOfEpisodeHandler([&] {
    order.push_back(std::filesystem::exists(file) ? "hand-off, file kept" : "hand-off, file removed");
  });

  Manager().PlayVideo(file.string(), false, rawImage, true);
  ASSERT_TRUE(PumpUntil([&] { return second.Count("play") > 0; }));
  Manager().SetAutoRemoveFile(true);  // marked after preparation: the end of the video removes it
  ASSERT_TRUE(RunUntil([&] { return second.Count("done") > 0; }));

  EXPECT_EQ(order, (Events{"first:prepare", "second:prepare", "first:play", "second:play", "first:done",
                           "second:done", "hand-off, file removed"}));
  EXPECT_EQ(log.Count("VideoPlayerEnd!"), 1u);

  // The one that left hears nothing more.
  Manager().PlayVideo(Clip(10).string(), false, rawImage, true);
  ASSERT_TRUE(PumpUntil([&] { return second.Count("play") > 1; }));
  EXPECT_EQ(first.Count("play"), 1u);
}

TEST_F(VideoPlayerManagerTest, StopOnAPausedVideoDoesNothing) {
  RecordingObserver observer;
  Manager().RegisterObserver(&observer);
  auto shader = engine::Shader::Find("Unlit/Texture");
  ASSERT_NE(shader, nullptr);
  auto material = engine::Material::Create(shader);
  std::filesystem::path file = CopyOfClip("paused.mp4");
  Manager().PlayVideo(file.string(), false, material, true);
  ASSERT_TRUE(PumpUntil([&] { return observer.Count("play") > 0; }));
  auto target = std::dynamic_pointer_cast<engine::RenderTexture>(material->mainTexture());
  ASSERT_NE(target, nullptr) << "the material receives a render texture";
  EXPECT_EQ(target->width(), 64);
  EXPECT_TRUE(target->IsCreated());

  Manager().Pause();
  Manager().SetAutoRemoveFile(true);
  Manager().StopVideo();

  EXPECT_EQ(observer.events, (Events{"prepare", "play", "pause true"}));
  EXPECT_FALSE(log.Contains("VideoPlayerManager StopVideo!!!"));
  EXPECT_TRUE(target->IsCreated()) << "the render texture stays";
  EXPECT_TRUE(std::filesystem::exists(file)) << "no file is removed";
}

TEST_F(VideoPlayerManagerTest, StoppingALoopingVideoSaysStopThenDoneButItsEndSaysNothing) {
  RecordingObserver observer;
  Manager().RegisterObserver(&observer);
  PlayAndWaitStarted(observer, 10, true);
  // Well past the end of the 10 frames: the loop point comes and goes without a notification.
  ASSERT_TRUE(RunUntil([&] { return log.Count("VideoPlayerEnd!") >= 2; }));
  EXPECT_EQ(observer.events, (Events{"prepare", "play"}));
  EXPECT_TRUE(Manager().IsPlaying());

  Manager().StopVideo();
  EXPECT_EQ(observer.events, (Events{"prepare", "play", "stop", "done"}));
  EXPECT_FALSE(Manager().IsPlaying());
  EXPECT_TRUE(log.Contains("VideoPlayerManager StopVideo!!!"));
}

TEST_F(VideoPlayerManagerTest, TimeCodesCountMinutesWithoutWrappingIntoHours) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "00:00"},     {59.9, "00:59"},   {60, "01:00"},     {605, "10:05"},
      {4503, "75:03"},  {6000, "100:00"},  {-3, "00:00"},
      {std::numeric_limits<double>::quiet_NaN(), "00:00"},
      {std::numeric_limits<double>::infinity(), "00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VideoPlayerManager::FormatTimecode(c.seconds), c.text) << c.seconds;
  }
}

TEST_F(VideoPlayerManagerTest, BeforeAnyVideoTheGettersAndSeeksStayDefinedAndHarmless) {
  EXPECT_EQ(Manager().GetTotalTimecode(), "00:00");
  EXPECT_EQ(Manager().GetTimecode(), "00:00");
  EXPECT_EQ(Manager().GetTotalFrames(), 0u);
  EXPECT_EQ(Manager().GetDuration(), 0) << "no frame rate yet";
  EXPECT_FALSE(std::isfinite(Manager().GetProgress()));
  EXPECT_FALSE(std::isfinite(Manager().GetCurrentSeekRate()));

  // None of these may turn a non-finite number into a frame.
  Manager().SeekBySeconds(10);
  Manager().SeekBySeconds(0);
  Manager().Seek(std::numeric_limits<float>::quiet_NaN());
  Manager().Seek(1);
  Manager().SeekForward(std::numeric_limits<float>::infinity());
  Manager().SeekBackward(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(Manager().GetCurrentFrame(), -1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "SeekBySeconds refused: no video of known length is prepared"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Seek refused: the rate is not a number"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Seek refused: the target frame is not a finite number"));
}

TEST_F(VideoPlayerManagerTest, SeeksClampTheirRateAndLandOnTheExactFrame) {
  RecordingObserver observer;
  Manager().RegisterObserver(&observer);
  Manager().PlayVideo(Clip(150).string(), false, rawImage, false);  // 5 s, held at frame 0
  ASSERT_TRUE(PumpUntil([&] { return observer.Count("prepare") > 0; }));
  ASSERT_EQ(Manager().GetTotalFrames(), 150u);
  EXPECT_NEAR(Manager().GetTotalLength(), 5.0, 1e-3);
  EXPECT_EQ(Manager().GetDuration(), 5);
  EXPECT_EQ(Manager().GetTotalTimecode(), "00:05");

  struct Case {
    const char* name;
    std::function<void()> seek;
    int64_t frame;
  };
  const Case cases[] = {
      {"Seek(0.5)", [] { Manager().Seek(0.5f); }, 75},
      {"SeekForward(10)", [] { Manager().SeekForward(10); }, 85},
      {"SeekBackward(2.9)", [] { Manager().SeekBackward(2.9f); }, 82},  // 82.1 truncated
      {"Seek(1.5)", [] { Manager().Seek(1.5f); }, 149},
      {"Seek(-0.2)", [] { Manager().Seek(-0.2f); }, 0},
      {"Seek(0.8)", [] { Manager().Seek(0.8f); }, 120},  // 4 s
      {"SeekBySeconds(-10)", [] { Manager().SeekBySeconds(-10); }, 0},
      {"SeekBySeconds(2)", [] { Manager().SeekBySeconds(2); }, 60},
  };
  for (const Case& c : cases) {
    SeekAndWait(c.seek);
    EXPECT_EQ(Manager().GetCurrentFrame(), c.frame) << c.name;
    EXPECT_EQ(ShownNumber(), c.frame) << c.name;
  }
  EXPECT_FLOAT_EQ(Manager().GetProgress(), 60.0f / 150.0f);
  EXPECT_EQ(Manager().GetTimecode(), "00:02");
}

TEST_F(VideoPlayerManagerTest, LocalPathsBecomeFileUrlsAndAPathPlayAfterAClipPlaysTheFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"/data/a.mp4", "file:///data/a.mp4"},
      {"http://host/a.mp4", "http://host/a.mp4"},
      {"https://host/a.mp4", "https://host/a.mp4"},
      {"file:///data/a.mp4", "file:///data/a.mp4"},
      {"/data/pct100%.mp4", "file:///data/pct100%25.mp4"},
      {"/data/sp%41ce.mp4", "file:///data/sp%2541ce.mp4"},
  };
  for (const auto& [path, url] : cases) {
    EXPECT_EQ(VideoPlayerManager::GetFilePath(path), url);
  }

  auto clip = engine::VideoClip::Open(Clip(10), "Sample/ten");
  ASSERT_TRUE(clip.ok()) << clip.error();
  RecordingObserver observer;
  Manager().RegisterObserver(&observer);
  Manager().PlayVideo(clip.value(), false, rawImage, true);
  ASSERT_TRUE(PumpUntil([&] { return observer.Count("play") > 0; }));
  EXPECT_EQ(Player().source(), engine::VideoSource::VideoClip);
  EXPECT_TRUE(log.Contains("================= error 8888888888 :"));

  std::string path = Clip(30).string();
  Manager().PlayVideo(path, false, rawImage, true);
  EXPECT_EQ(observer.Count("stop"), 1u) << "the playing clip is stopped first";
  ASSERT_TRUE(PumpUntil([&] { return observer.Count("play") > 1; }));
  EXPECT_EQ(Player().source(), engine::VideoSource::Url);
  EXPECT_EQ(Player().url(), "file://" + path);
  EXPECT_EQ(Manager().GetTotalFrames(), 30u);
}

TEST_F(VideoPlayerManagerTest, AMarkedFileIsDeletedAfterPreparationAndBeforePlaybackAndStillPlays) {
  RecordingObserver observer;
  Manager().RegisterObserver(&observer);
  std::filesystem::path file = CopyOfClip("marked.mp4");
  Manager().PlayVideo(file.string(), false, rawImage, true);
  Manager().SetAutoRemoveFile(true);
  ASSERT_TRUE(PumpUntil([&] { return observer.Count("play") > 0; }));

  EXPECT_FALSE(std::filesystem::exists(file));
  std::vector<std::string> lines = log.Texts();
  auto deleted = std::find(lines.begin(), lines.end(), "RemoveFile Deleted!!!::: " + file.string());
  auto started = std::find(lines.begin(), lines.end(), "_PlayVideo");
  ASSERT_NE(deleted, lines.end());
  EXPECT_LT(deleted, started) << "deleted before playback starts";

  Manager().RemoveFile();  // the flag is clear now: only the log line
  EXPECT_TRUE(log.Contains("RemoveFile:::: False, file://" + file.string()));
  EXPECT_EQ(log.Count("RemoveFile Deleted!!!::: " + file.string()), 1u);

  ASSERT_TRUE(RunUntil([&] { return Manager().GetCurrentFrame() >= 20; }));
  EXPECT_GE(ShownNumber(), 20) << "the open file plays on";
}

TEST_F(VideoPlayerManagerTest, NamesWithPercentSignsPlayAndTheMarkedOneIsTheFileRemoved) {
  // "sp%41ce.mp4" beside "spAce.mp4": decoding the name's "%41" would play and remove the other.
  std::filesystem::path decoy = CopyOfClip("spAce.mp4", 10);
  for (const char* name : {"pct100%.mp4", "sp%41ce.mp4", "100%%.mp4"}) {
    SCOPED_TRACE(name);
    RecordingObserver observer;
    Manager().RegisterObserver(&observer);
    std::filesystem::path file = CopyOfClip(name, 30);
    Manager().PlayVideo(file.string(), false, rawImage, true);
    Manager().SetAutoRemoveFile(true);
    auto failed = [&] {
      return std::any_of(observer.events.begin(), observer.events.end(),
                         [](const std::string& event) { return event.starts_with("error"); });
    };
    ASSERT_TRUE(PumpUntil([&] { return observer.Count("play") > 0 || failed(); }));
    EXPECT_FALSE(failed()) << observer.events.back();
    EXPECT_EQ(Manager().GetTotalFrames(), 30u) << "the named file, not the 10-frame spAce.mp4";
    EXPECT_TRUE(log.Contains("RemoveFile Deleted!!!::: " + file.string()));
    EXPECT_FALSE(std::filesystem::exists(file));
    Manager().StopVideo();
    Manager().UnregisterObserver(&observer);
  }
  EXPECT_TRUE(std::filesystem::exists(decoy));
}

TEST_F(VideoPlayerManagerTest, WithoutAutoPlayTheVideoWaitsPreparedUntilPlay) {
  RecordingObserver observer;
  Manager().RegisterObserver(&observer);
  Manager().PlayVideo(Clip(30).string(), false, rawImage, false);
  ASSERT_TRUE(PumpUntil([&] { return observer.Count("prepare") > 0; }));
  for (int i = 0; i < 10; ++i) {
    runtime.Step(1.0 / 30);
  }
  EXPECT_EQ(observer.events, (Events{"prepare"}));
  EXPECT_FALSE(Manager().IsPlaying());
  ASSERT_NE(rawImage->texture(), nullptr) << "the target is set";
  EXPECT_EQ(rawImage->texture(), Player().texture());
  EXPECT_EQ(ShownNumber(), 0);
  EXPECT_FALSE(log.Contains("_PlayVideo"));

  Manager().TogglePlayback();
  ASSERT_TRUE(PumpUntil([&] { return observer.Count("play") > 0; }));
  EXPECT_EQ(observer.events, (Events{"prepare", "pause false", "play"}));
  EXPECT_TRUE(Manager().IsPlaying());
}

TEST_F(VideoPlayerManagerTest, AnEngineErrorReachesTheObserversWithItsMessage) {
  RecordingObserver observer;
  Manager().RegisterObserver(&observer);
  std::string missing = (temp / "missing.mp4").string();
  Manager().PlayVideo(missing, false, rawImage, true);
  ASSERT_TRUE(PumpUntil([&] { return !observer.events.empty(); }));
  ASSERT_EQ(observer.events.size(), 1u);
  EXPECT_TRUE(observer.events[0].starts_with("error: ")) << observer.events[0];
  EXPECT_NE(observer.events[0].find("missing.mp4"), std::string::npos) << observer.events[0];
  EXPECT_TRUE(log.ContainsPart("VideoPlayerError: "));
}

}  // namespace
}  // namespace video_test
