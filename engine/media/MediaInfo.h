#pragma once
// MediaInfo: what opening and probing a video source tells. A plain value; any thread.

#include <cstdint>
#include <string>

namespace engine {

struct MediaInfo {
  int width = 0;           // pixels of the decoded picture
  int height = 0;          // pixels
  double frameRate = 0;    // frames per second
  uint64_t frameCount = 0; // frames: the container's count when it has one, else length x rate
  double length = 0;       // seconds
  bool hasAudio = false;   // an audio stream with a decoder
  std::string videoCodec;  // FFmpeg's decoder name, e.g. "h264"
  std::string audioCodec;  // empty without audio
};

}  // namespace engine
