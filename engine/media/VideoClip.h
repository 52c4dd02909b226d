#pragma once
// VideoClip: a video packaged with the app, found by its resource path ("Sample/trailer" is
// <resource root>/Sample/trailer.mp4). Loading probes the file once (size, rate, frame count,
// length); a VideoPlayer plays the file. Load clips with Resources::Load<VideoClip>(path) after
// RegisterMediaLoaders() (engine/media/MediaLoaders.h).
//
// A clip is an immutable shared asset (std::shared_ptr); any thread may read it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/media/MediaInfo.h"

namespace engine {

class VideoClip {
 public:
  // Any thread. Probes `file` (opening it with FFmpeg); fails with FFmpeg's message when it
  // is not a playable video.
  static Result<std::shared_ptr<VideoClip>> Open(const std::filesystem::path& file, std::string_view resourcePath);

  // The last part of the resource path ("trailer" for "Sample/trailer").
  std::string name;

  const std::string& resourcePath() const { return _resourcePath; }
  const std::filesystem::path& filePath() const { return _filePath; }
  const MediaInfo& info() const { return _info; }
  int width() const { return _info.width; }
  int height() const { return _info.height; }
  double frameRate() const { return _info.frameRate; }  // frames per second
  uint64_t frameCount() const { return _info.frameCount; }
  double length() const { return _info.length; }  // seconds
  bool hasAudio() const { return _info.hasAudio; }

 private:
  VideoClip(std::string resourcePath, std::filesystem::path filePath, MediaInfo info);

  std::string _resourcePath;
  std::filesystem::path _filePath;
  MediaInfo _info;
};

}  // namespace engine
