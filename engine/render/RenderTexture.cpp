/*
 * Holds back the pixel allocation until Create has checked size and depth, and goes through
 * Texture's AllocatePixels both ways, so each real change of the store also raises version().
 */
#include "engine/render/RenderTexture.h"

#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {
bool DepthSupported(int depth) { return depth == 0 || depth == 16 || depth == 24 || depth == 32; }
}  // namespace

// Takes any size and depth unchecked; Create reports bad ones.
RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture(width, height, false), _depth(depth), _format(format) {}

RenderTexture::~RenderTexture() = default;

bool RenderTexture::Create() {
  if (IsCreated()) {
    return true;
  }
  if (!SizeInRange(width(), height())) {
    Log::Error("RenderTexture.Create: size " + std::to_string(width()) + " x " + std::to_string(height()) +
               " is out of range (each side 1.." + std::to_string(kMaxSize) + ")");
    return false;
  }
  if (!DepthSupported(_depth)) {
    Log::Error("RenderTexture.Create: depth of " + std::to_string(_depth) + " bits is not 0, 16, 24 or 32");
    return false;
  }
  AllocatePixels(true);
  return true;
}

// The guard keeps a repeated Release from raising version() again.
void RenderTexture::Release() {
  if (IsCreated()) {
    AllocatePixels(false);
  }
}

}  // namespace engine
