#pragma once
// TextureStream: a streaming device texture (SDL_TEXTUREACCESS_STREAMING) that a texture's
// pictures are written into directly, with no copy in memory between: a video converter locks
// it, writes the picture in its pixel layout and unlocks it. The texture cache makes one for a
// texture that asks for it (Texture::streamable) on renderers whose textures stay readable
// (SDL's software renderer), in the layout of the window surface, so that drawing it is a row
// copy. The cache owns it and lends it to the texture through a weak handle: it ends with its
// device texture (renderer remade, texture resized or dropped), and a writer that finds it
// gone writes the memory store instead.
//
// The memory store of a texture written this way lags behind: when the stream holds the only
// copy of the texture's current picture and goes away while the texture lives, the cache
// copies the picture back into the store first (ReadBack), so a remade renderer shows it again.
//
// Main thread only.

#include <cstdint>
#include <optional>

struct SDL_Texture;

namespace engine {

class Texture;

// Byte order of a 32-bit pixel in memory; x is a byte the device ignores.
enum class PixelLayout { Rgba, Bgra, Argb, Abgr, Rgbx, Bgrx, Xrgb, Xbgr };

class TextureStream {
 public:
  // Where a write goes: `pitch` bytes from one row to the next.
  struct Pixels {
    uint8_t* data = nullptr;
    int pitch = 0;
  };

  // The layout of an SDL pixel format (SDL_PIXELFORMAT_*) of four bytes per pixel with 8-bit
  // channels; nullopt for any other format.
  static std::optional<PixelLayout> LayoutOf(uint32_t sdlFormat);

  // Wraps `texture` (streaming access, `sdlFormat` of LayoutOf's kind, `width` x `height`
  // pixels); the caller keeps owning it and outlives this object.
  TextureStream(SDL_Texture* texture, uint32_t sdlFormat, PixelLayout layout, int width, int height);
  TextureStream(const TextureStream&) = delete;
  TextureStream& operator=(const TextureStream&) = delete;

  PixelLayout layout() const { return _layout; }
  int width() const { return _width; }  // pixels
  int height() const { return _height; }
  // The version of its texture the device shows; 0 before the first write.
  uint64_t version() const { return _version; }

  // Locks the whole device texture for a write; nullopt when the device refuses (logged once)
  // or the device texture is gone.
  std::optional<Pixels> Lock();
  // Ends a write begun by Lock: the device now shows `version` of its texture, and holds the
  // only copy of it.
  void Commit(uint64_t version);

  // For the cache: copies `texture`'s memory store (RGBA, the same size) to the device; false
  // when the device refuses (logged once).
  bool Upload(const Texture& texture);
  // For the cache, before the stream goes away: when the device holds the only copy of
  // `texture`'s current picture, copies it back into the texture's memory store.
  void ReadBack(const Texture& texture);
  // For the cache, as the device texture is destroyed: a holder of this stream can no longer
  // write to it.
  void Detach() { _texture = nullptr; }

 private:
  void LogRefusal(const char* what);

  SDL_Texture* _texture;  // nullptr once detached
  uint32_t _sdlFormat;
  PixelLayout _layout;
  int _width;
  int _height;
  uint64_t _version = 0;
  bool _onlyCopy = false;  // the last write went straight to the device, not through memory
  bool _refusalLogged = false;
};

}  // namespace engine
