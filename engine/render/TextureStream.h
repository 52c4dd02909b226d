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
// On an accelerated renderer a stream instead takes pictures as YUV 4:2:0 planes
// (MakeYuv): it owns an SDL_PIXELFORMAT_IYUV device texture at the picture's own size, made on
// the first write and again when the size or colour matrix changes, and the device converts
// and scales it while drawing. Such a device texture cannot be read back, so the memory store
// keeps the last picture written to memory.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Texture;

// Byte order of a 32-bit pixel in memory; x is a byte the device ignores.
enum class PixelLayout { Rgba, Bgra, Argb, Abgr, Rgbx, Bgrx, Xrgb, Xbgr };

// How YUV samples become RGB: limited-range BT.601 or BT.709, or full-range BT.601 (JPEG).
enum class YuvMatrix { Bt601, Bt709, FullRange };

// One 4:2:0 picture: a luma plane of `width` x `height` samples and two chroma planes of half
// that size (rounded up), each row `pitch` bytes (> 0) after the one before.
struct YuvPlanes {
  const uint8_t* y = nullptr;
  const uint8_t* u = nullptr;
  const uint8_t* v = nullptr;
  int yPitch = 0;
  int uPitch = 0;
  int vPitch = 0;
  int width = 0;  // pixels
  int height = 0;
  YuvMatrix matrix = YuvMatrix::Bt601;
};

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
  // A stream of YUV planes into IYUV device textures that it makes on `renderer` and owns.
  static std::shared_ptr<TextureStream> MakeYuv(SDL_Renderer* renderer);
  ~TextureStream();
  TextureStream(const TextureStream&) = delete;
  TextureStream& operator=(const TextureStream&) = delete;

  // True for a stream of YUV planes (MakeYuv); Lock and the layout are then unused.
  bool yuv() const { return _yuv; }
  // The device texture the last write went to; nullptr before one (YUV) or once detached.
  SDL_Texture* device() const { return _texture; }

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
  // YUV streams: uploads `planes` as the device's `version` of its texture, remaking the
  // device texture first when the size or matrix changed. False when the device refuses
  // (logged once); the device then shows no version.
  bool WriteYuv(const YuvPlanes& planes, uint64_t version);
  // YUV streams: the SDL_ScaleMode to draw with, kept across remade device textures.
  void SetScaleMode(int scaleMode);

  // For the cache: copies `texture`'s memory store (RGBA, the same size) to the device; false
  // when the device refuses (logged once).
  bool Upload(const Texture& texture);
  // For the cache, before the stream goes away: when the device holds the only copy of
  // `texture`'s current picture, copies it back into the texture's memory store.
  void ReadBack(const Texture& texture);
  // For the cache, as the device texture is destroyed: a holder of this stream can no longer
  // write to it. A YUV stream destroys its own device texture here.
  void Detach();

 private:
  explicit TextureStream(SDL_Renderer* renderer);
  void LogRefusal(const char* what);
  bool EnsureYuvTexture(const YuvPlanes& planes);

  SDL_Texture* _texture;  // nullptr once detached
  uint32_t _sdlFormat;
  PixelLayout _layout;
  int _width;
  int _height;
  uint64_t _version = 0;
  bool _onlyCopy = false;  // the last write went straight to the device, not through memory
  bool _refusalLogged = false;
  SDL_Renderer* _renderer = nullptr;     // YUV streams: where device textures are made; nullptr once detached
  bool _yuv = false;                     // a YUV stream, owning `_texture`
  YuvMatrix _matrix = YuvMatrix::Bt601;  // YUV streams: the matrix `_texture` was made with
  int _scaleMode = -1;                   // YUV streams: SDL_ScaleMode wanted; -1 SDL's default
};

}  // namespace engine
