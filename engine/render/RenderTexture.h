#pragma once
// RenderTexture: a texture that video (and later the drawing code) renders into. It derives
// from Texture so that a material's texture slot, a raw image or a sprite holds either kind
// through std::shared_ptr<Texture>; isRenderTexture() tells them apart.
//
// A render texture is made with its size, depth-buffer bits and colour format, but holds no
// pixels until Create(); Release() frees them again. The CPU store keeps R, G, B, A byte order
// for every colour format (the format says what was asked for; the drawing code converts at
// upload), so GetPixel and the video writer read and write it one way. No depth store is kept
// on the CPU: the depth bits are for the drawing code. Render textures refuse LoadImage.
//
// Owned by whoever made it (std::shared_ptr); "destroyed at once" is Release() followed by
// dropping the pointer. Threads: as Texture (one thread at a time; the main thread in use).

#include <memory>

#include "engine/render/Texture.h"

namespace engine {

// 32-bit colour formats, 8 bits per channel.
enum class RenderTextureFormat { ARGB32 = 0, RGBA32 = 1 };

class RenderTexture : public Texture {
 public:
  // Main thread only. Nothing is allocated until Create().
  RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::ARGB32);
  ~RenderTexture() override;

  // Main thread only. Allocates the pixel store (transparent black). False, logged, when a side
  // is not within 1..kMaxSize or the depth is not 0, 16, 24 or 32 bits. True at once when
  // already created.
  bool Create();
  // Main thread only. Frees the pixel store; Create() may allocate it again.
  void Release();
  bool IsCreated() const { return !pixels().empty(); }

  // Depth-buffer bits: 0, 16, 24 or 32.
  int depth() const { return _depth; }
  RenderTextureFormat format() const { return _format; }
  bool isRenderTexture() const override { return true; }

 private:
  int _depth;
  RenderTextureFormat _format;
};

}  // namespace engine
