/*
 * Opens a file just long enough to copy its probed properties into a clip, which keeps the path
 * but not the input.
 */
#include "engine/media/VideoClip.h"

#include "engine/media/MediaInput.h"

namespace engine {

Result<std::shared_ptr<VideoClip>> VideoClip::Open(const std::filesystem::path& file, std::string_view resourcePath) {
  auto input = MediaInput::Open(MediaLocation::ForFile(file.string()), {});
  if (!input) {
    return Failure{input.error()};
  }
  // Uses `new` because std::make_shared cannot reach the private constructor.
  return std::shared_ptr<VideoClip>(new VideoClip(std::string(resourcePath), file, input.value()->info()));
}

VideoClip::VideoClip(std::string resourcePath, std::filesystem::path filePath, MediaInfo info)
    : _resourcePath(std::move(resourcePath)), _filePath(std::move(filePath)), _info(std::move(info)) {
  // Reads the member: the parameter has been moved from.
  auto slash = _resourcePath.rfind('/');
  name = slash == std::string::npos ? _resourcePath : _resourcePath.substr(slash + 1);
}

}  // namespace engine
