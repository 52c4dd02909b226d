#pragma once
// Tiny video clips for tests, written with libavcodec's own encoders (H.264 through libx264
// when FFmpeg has it, else MPEG-4 part 2; AAC sound), and the frame numbers they carry.
//
// Every picture carries its own frame number as a grid of 8 x 4 blocks: the top two rows hold
// the 16 bits of the number (white = 1, black = 0, bit 0 at the top left), the bottom two rows
// their complement, so a picture that lost its number is told apart from frame 0. The blocks
// are large enough to survive compression and scaling, so ReadFrameNumber works on a texture
// of any size.

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/Result.h"

namespace engine {
class Texture;
}

namespace media_test {

struct ClipSpec {
  int width = 64;            // pixels
  int height = 48;           // pixels
  int frameRate = 30;        // frames per second
  int frames = 30;
  int keyframeInterval = 10; // frames from one keyframe to the next
  bool sound = false;        // an AAC stereo tone as long as the picture
  bool picture = true;       // false: sound only
  bool faststart = true;     // the MP4 index in front of the data, so a cut copy still opens
  std::string encoder;       // "libx264", "mpeg4", or empty: libx264 when available
  std::string container = "mp4";

  // A short text naming the clipSpec, usable in file names.
  std::string Key() const;
};

// Writes the clip to `file`; fails with FFmpeg's message.
engine::Result<void> WriteClip(const std::filesystem::path& file, const ClipSpec& clipSpec = {});

// A clip of `clipSpec` in a folder shared by the whole test run, written once per clipSpec.
std::filesystem::path SharedClip(const ClipSpec& clipSpec = {});

// The frame number a picture carries; -1 when it carries none (blank, or blocks that do not
// agree with their complement).
int ReadFrameNumber(const engine::Texture& texture);

// "libx264" when FFmpeg has it, else "mpeg4".
std::string DefaultVideoEncoder();

}  // namespace media_test
