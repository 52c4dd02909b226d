#pragma once
// UXManager::SRAWContentsType: the kinds of contents the contents player shows.

#include <cstdint>
#include <string>

namespace UXManager {

enum class SRAWContentsType : int32_t {
  None = 0,
  Image = 1,       // an image file path, or an HTTP URL of an image
  Video = 2,       // a video file path or URL (".mp4")
  VideoBytes = 3,  // a .mpu contents file: a 512-byte header, then a complete MP4 file
  VideoClip = 4,   // a video clip packaged with the app
  // End marker, not a kind of contents. Named "__MAX__" in log texts; a C++ name with a double
  // underscore is reserved for the compiler.
  Max = 5,
};

// "None", "Image", "Video", "VideoBytes", "VideoClip", "__MAX__", or the number for any other
// value. Any thread.
std::string SRAWContentsTypeName(SRAWContentsType type);

}  // namespace UXManager
