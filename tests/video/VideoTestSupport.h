#pragma once
// The playback core's test fixture: a runtime on a manual clock with SDL's dummy audio, a log
// capture, a scene with a raw image inside an SRAWContainer, observers that record what the
// video manager tells them, and pumps that run frames until something has happened.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "support/media/TestClips.h"
#include "engine/ui/RawImage.h"
#include "support/TempDir.h"
#include "video/SRAWContainer.h"
#include "video/VideoPlayerManager.h"

namespace video_test {

// Every notification of the manager, in arrival order: "prepare", "play", "done",
// "pause true", "pause false", "stop", "error: <message>". `onEvent` (when set) runs after each
// one is recorded, inside the notification.
class RecordingObserver : public UXManager::VideoPlayerManager::Observer {
 public:
  explicit RecordingObserver(std::string name = "") : _name(std::move(name)) {}

  void VideoPlayerPrepare() override { Add("prepare"); }
  void VideoPlayerPlay() override { Add("play"); }
  void VideoPlayerDone() override { Add("done"); }
  void VideoPlayerPause(bool pause) override { Add(pause ? "pause true" : "pause false"); }
  void VideoPlayerStop() override { Add("stop"); }
  void VideoPlayerError(const std::string& message) override { Add("error: " + message); }

  size_t Count(const std::string& event) const;

  std::vector<std::string> events;
  std::vector<std::string>* shared = nullptr;  // also appends "<name>:<event>" here
  std::function<void(const std::string& event)> onEvent;

 private:
  void Add(const std::string& event);
  std::string _name;
};

class VideoTest : public ::testing::Test {
 protected:
  VideoTest();
  ~VideoTest() override;

  // The manager of this test's runtime (made on first use).
  static UXManager::VideoPlayerManager& Manager();
  // The player on the manager's object.
  static engine::VideoPlayer& Player();

  // A canvas with a raw image, and an SRAWContainer that shows contents in it; the optional
  // `videoComponent` starts switched off.
  UXManager::SRAWContainer& MakeContainer();
  engine::RawImage* rawImage = nullptr;
  engine::SceneObject* videoComponent = nullptr;

  // Frames of `dt` seconds until `done` holds or `limit` of wall time passes, waiting briefly
  // between them for the worker threads. True when `done` held.
  bool RunUntil(const std::function<bool()>& done, double dt = 1.0 / 30,
                std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Frames that advance no time (for preparation and seeks).
  bool PumpUntil(const std::function<bool()>& done) { return RunUntil(done, 0.0); }

  // A shared generated clip of `frames` frames at 30 fps, 64 x 48, without sound.
  static std::filesystem::path Clip(int frames = 30);
  // A copy of Clip(frames) at `name` in this test's folder.
  std::filesystem::path CopyOfClip(const std::string& name, int frames = 30);
  // The .mpu header the maker's packager writes before the video's bytes, in bytes. Written here
  // as the format fixes it, not taken from the player, so a player that skips another amount fails.
  static constexpr size_t kMpuHeaderBytes = 512;
  // A .mpu file: kMpuHeaderBytes of header, then the bytes of Clip(frames).
  std::filesystem::path WriteMpu(const std::filesystem::path& file, int frames = 30);
  static void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
  static std::string ReadBytes(const std::filesystem::path& file);
  // Names in `folder`, sorted.
  static std::vector<std::string> FilesIn(const std::filesystem::path& folder);

  // The frame number shown by the raw image's texture (-2 without a texture).
  int ShownNumber() const;

  // The cache folder of .mpu extractions that cannot go beside their file (XDG_CACHE_HOME is
  // set to cacheHome for the test).
  std::filesystem::path CacheFolder() const { return cacheHome / "tovikmoor"; }

  testing_support::TempDir temp;  // outlives the runtime, whose players may hold its files
  testing_support::TempDir cacheHome;
  engine::LogCapture log;
  engine::Runtime runtime{engine::Runtime::Options{.manualClock = true}};
};

}  // namespace video_test
