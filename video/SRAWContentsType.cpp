/*
 * Turns a contents type into text for log lines and failure messages.
 */
#include "video/SRAWContentsType.h"

namespace UXManager {

std::string SRAWContentsTypeName(SRAWContentsType type) {
  switch (type) {
    case SRAWContentsType::None: return "None";
    case SRAWContentsType::Image: return "Image";
    case SRAWContentsType::Video: return "Video";
    case SRAWContentsType::VideoBytes: return "VideoBytes";
    case SRAWContentsType::VideoClip: return "VideoClip";
    case SRAWContentsType::Max: return "__MAX__";
  }
  // Reached only by values outside the enum: 9 cast to the type gives "9".
  return std::to_string(static_cast<int32_t>(type));
}

}  // namespace UXManager
