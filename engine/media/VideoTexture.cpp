/*
 * Keeps the size of the store apart from the size wanted for it. A request or a new video size
 * only records numbers here; the store itself changes in ApplyWantedSize, which has to run before
 * a picture is written.
 */
#include "engine/media/VideoTexture.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace engine {


std::shared_ptr<VideoTexture> VideoTexture::Create(int videoWidth, int videoHeight) {
  if (!SizeInRange(videoWidth, videoHeight)) {
    Log::Error("VideoTexture: size " + std::to_string(videoWidth) + " x " + std::to_string(videoHeight) +
               " is out of range (each side 1.." + std::to_string(kMaxSize) + ")");
    return nullptr;
  }
  return std::shared_ptr<VideoTexture>(new VideoTexture(videoWidth, videoHeight));
}

VideoTexture::VideoTexture(int width, int height)
    : Texture(width, height, true), _videoWidth(width), _videoHeight(height) {}

void VideoTexture::RequestDrawSize(int width, int height) {
  // One bad side clears both, so a requested width is never paired with the video's height.
  bool valid = SizeInRange(width, height);
  _requestedWidth = valid ? width : 0;
  _requestedHeight = valid ? height : 0;
  // The request is stored first because the callback works from the wanted size. With a 1280x720
  // store, asking for 1752x1000 runs it; asking for 1280x720 does not.
  if (_rewrite && (Texture::width() != wantedWidth() || Texture::height() != wantedHeight())) {
    _rewrite(*this);
  }
}

void VideoTexture::SetVideoSize(int width, int height) {
  if (SizeInRange(width, height)) {
    _videoWidth = width;
    _videoHeight = height;
  }
}

bool VideoTexture::ApplyWantedSize() {
  if (width() == wantedWidth() && height() == wantedHeight()) {
    return true;
  }
  if (!Resize(wantedWidth(), wantedHeight())) {
    Log::Error("VideoTexture: cannot take the size " + std::to_string(wantedWidth()) + " x " +
               std::to_string(wantedHeight()));
    return false;
  }
  return true;
}

}  // namespace engine
