#include "engine/media/MediaLoaders.h"

#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/media/VideoClip.h"

namespace engine {

void RegisterMediaLoaders() {
  Resources::RegisterLoader<VideoClip>([](const std::filesystem::path& file, std::string_view resourcePath) {
    auto clip = VideoClip::Open(file, resourcePath);
    if (!clip) {
      Log::Error("Resources.Load: " + std::string(resourcePath) + " is not a playable video: " + clip.error());
      return std::shared_ptr<VideoClip>();
    }
    return clip.value();
  });
}

}  // namespace engine
