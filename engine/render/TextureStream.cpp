/*
 * Turns pictures into the contents of an SDL streaming texture, along one of two paths. A packed
 * 32-bit stream wraps a borrowed texture and is filled either by Lock, a write and Commit, or by
 * Upload from the memory store. A YUV stream makes and destroys its own texture and is filled by
 * WriteYuv alone; Lock, Upload and ReadBack turn it away. Both paths share the version of the
 * picture on the device and a flag for whether memory lacks that picture, which ReadBack consults
 * before copying anything back.
 */
#include "engine/render/TextureStream.h"

#include <SDL2/SDL.h>

#include <array>
#include <bit>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// The byte (0..3, in memory order) that holds the channel of `mask` in a 32-bit pixel.
int ByteOf(Uint32 mask) {
  // The mask's lowest set bit gives its byte: 0x00FF0000 has 16 zero bits below it, so 16 / 8 = 2,
  // which is byte 2 in little-endian memory and byte 3 - 2 = 1 in big-endian.
  int shiftBytes = std::countr_zero(mask) / 8;
  return SDL_BYTEORDER == SDL_LIL_ENDIAN ? shiftBytes : 3 - shiftBytes;
}

// Zero is ruled out first because its 32 trailing zeros would make the shift as wide as the type,
// which is undefined.
bool IsByteMask(Uint32 mask) { return mask != 0 && (mask >> std::countr_zero(mask)) == 0xFF; }

}  // namespace

std::optional<PixelLayout> TextureStream::LayoutOf(uint32_t sdlFormat) {
  int bits = 0;
  Uint32 r = 0, g = 0, b = 0, a = 0;
  // FourCC formats have no channel masks, so they are turned away before the masks are asked for.
  // Only alpha may be missing.
  if (SDL_ISPIXELFORMAT_FOURCC(sdlFormat) || !SDL_PixelFormatEnumToMasks(sdlFormat, &bits, &r, &g, &b, &a) ||
      SDL_BYTESPERPIXEL(sdlFormat) != 4 || !IsByteMask(r) || !IsByteMask(g) || !IsByteMask(b) ||
      (a != 0 && !IsByteMask(a))) {
    return std::nullopt;
  }
  // A byte no channel claims stays x. On a little-endian machine ARGB8888 has blue in byte 0,
  // green in 1, red in 2 and alpha in 3, giving b, g, r, a and so Bgra.
  std::array<char, 4> order{'x', 'x', 'x', 'x'};
  order[ByteOf(r)] = 'r';
  order[ByteOf(g)] = 'g';
  order[ByteOf(b)] = 'b';
  if (a != 0) {
    order[ByteOf(a)] = 'a';
  }
  struct Named {
    std::array<char, 4> order;
    PixelLayout layout;
  };
  static constexpr std::array<Named, 8> kLayouts{{
      {{'r', 'g', 'b', 'a'}, PixelLayout::Rgba},
      {{'b', 'g', 'r', 'a'}, PixelLayout::Bgra},
      {{'a', 'r', 'g', 'b'}, PixelLayout::Argb},
      {{'a', 'b', 'g', 'r'}, PixelLayout::Abgr},
      {{'r', 'g', 'b', 'x'}, PixelLayout::Rgbx},
      {{'b', 'g', 'r', 'x'}, PixelLayout::Bgrx},
      {{'x', 'r', 'g', 'b'}, PixelLayout::Xrgb},
      {{'x', 'b', 'g', 'r'}, PixelLayout::Xbgr},
  }};
  for (const Named& named : kLayouts) {
    if (named.order == order) {
      return named.layout;
    }
  }
  return std::nullopt;
}

TextureStream::TextureStream(SDL_Texture* texture, uint32_t sdlFormat, PixelLayout layout, int width, int height)
    : _texture(texture), _sdlFormat(sdlFormat), _layout(layout), _width(width), _height(height) {}

// The 0 x 0 size stands until the first WriteYuv makes a texture.
TextureStream::TextureStream(SDL_Renderer* renderer)
    : _texture(nullptr),
      _sdlFormat(SDL_PIXELFORMAT_IYUV),
      _layout(PixelLayout::Rgba),
      _width(0),
      _height(0),
      _renderer(renderer),
      _yuv(true) {}

std::shared_ptr<TextureStream> TextureStream::MakeYuv(SDL_Renderer* renderer) {
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<TextureStream>(new TextureStream(renderer));
}

TextureStream::~TextureStream() { Detach(); }

void TextureStream::Detach() {
  // Clearing both pointers below makes a repeated call harmless, as when the destructor follows an
  // earlier Detach. It has to run before the renderer is destroyed, since SDL frees a renderer's
  // textures with it.
  if (_yuv && _texture) {
    SDL_DestroyTexture(_texture);
  }
  _texture = nullptr;
  _renderer = nullptr;
}

namespace {

SDL_YUV_CONVERSION_MODE ConversionMode(YuvMatrix matrix) {
  switch (matrix) {
    case YuvMatrix::Bt709: return SDL_YUV_CONVERSION_BT709;
    case YuvMatrix::FullRange: return SDL_YUV_CONVERSION_JPEG;
    case YuvMatrix::Bt601: break;
  }
  return SDL_YUV_CONVERSION_BT601;
}

}  // namespace

bool TextureStream::WriteYuv(const YuvPlanes& planes, uint64_t version) {
  // Cleared up front so that each failing return leaves the stream showing no version.
  _version = 0;
  if (!_yuv || !_renderer || !EnsureYuvTexture(planes)) {
    return false;
  }
  if (SDL_UpdateYUVTexture(_texture, nullptr, planes.y, planes.yPitch, planes.u, planes.uPitch, planes.v,
                           planes.vPitch) != 0) {
    LogRefusal("fill");
    return false;
  }
  _version = version;
  _onlyCopy = true;
  return true;
}

// The renderer takes the conversion matrix from SDL's global mode when a texture is made, so
// it is set around the creation only.
bool TextureStream::EnsureYuvTexture(const YuvPlanes& planes) {
  if (_texture && _width == planes.width && _height == planes.height && _matrix == planes.matrix) {
    return true;
  }
  if (_texture) {
    SDL_DestroyTexture(_texture);
    _texture = nullptr;
  }
  SDL_YUV_CONVERSION_MODE previous = SDL_GetYUVConversionMode();
  SDL_SetYUVConversionMode(ConversionMode(planes.matrix));
  _texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, planes.width,
                               planes.height);
  SDL_SetYUVConversionMode(previous);
  // The pointer is null here, so the next write tries the creation again.
  if (!_texture) {
    LogRefusal("create");
    return false;
  }
  _width = planes.width;
  _height = planes.height;
  _matrix = planes.matrix;
  // A new texture starts with SDL's default scaling, so the remembered mode is applied again.
  if (_scaleMode >= 0) {
    SDL_SetTextureScaleMode(_texture, static_cast<SDL_ScaleMode>(_scaleMode));
  }
  return true;
}

void TextureStream::SetScaleMode(int scaleMode) {
  if (_scaleMode != scaleMode) {
    _scaleMode = scaleMode;
    if (_texture) {
      SDL_SetTextureScaleMode(_texture, static_cast<SDL_ScaleMode>(scaleMode));
    }
  }
}

std::optional<TextureStream::Pixels> TextureStream::Lock() {
  void* pixels = nullptr;
  int pitch = 0;
  if (!_texture || _yuv) {
    return std::nullopt;
  }
  if (SDL_LockTexture(_texture, nullptr, &pixels, &pitch) != 0) {
    LogRefusal("lock");
    return std::nullopt;
  }
  return Pixels{static_cast<uint8_t*>(pixels), pitch};
}

void TextureStream::Commit(uint64_t version) {
  // Needs a Lock that succeeded before it.
  SDL_UnlockTexture(_texture);
  _version = version;
  _onlyCopy = true;
}

bool TextureStream::Upload(const Texture& texture) {
  if (_yuv) {
    return false;
  }
  std::optional<Pixels> target = Lock();
  if (!target) {
    return false;
  }
  // The source rows are packed without padding, and the texture must have the stream's size, which
  // is not checked here.
  int converted = SDL_ConvertPixels(_width, _height, SDL_PIXELFORMAT_RGBA32, texture.pixels().data(),
                                    _width * Texture::kBytesPerPixel, _sdlFormat, target->data, target->pitch);
  // Unlocked before the result is looked at, so a failed conversion does not leave the texture
  // locked.
  SDL_UnlockTexture(_texture);
  if (converted != 0) {
    LogRefusal("fill");
    return false;
  }
  _version = texture.version();
  _onlyCopy = false;
  return true;
}

void TextureStream::ReadBack(const Texture& texture) {
  // A differing version means the device does not hold the texture's current picture, and copying
  // it would put the wrong one in the store.
  if (_yuv || !_onlyCopy || _version != texture.version() || texture.width() != _width || texture.height() != _height) {
    return;
  }
  std::span<uint8_t> store = texture.storeToRestore();
  // The cast comes first so that the product is computed in size_t rather than int.
  if (store.size() != static_cast<size_t>(_width) * _height * Texture::kBytesPerPixel) {
    return;
  }
  // On the software renderer a locked streaming texture is its own pixel store, old
  // contents included.
  std::optional<Pixels> source = Lock();
  if (!source) {
    return;
  }
  if (SDL_ConvertPixels(_width, _height, _sdlFormat, source->data, source->pitch, SDL_PIXELFORMAT_RGBA32,
                        store.data(), _width * Texture::kBytesPerPixel) != 0) {
    LogRefusal("read back");
  }
  SDL_UnlockTexture(_texture);
  // A second call now returns at the first check.
  _onlyCopy = false;
}

void TextureStream::LogRefusal(const char* what) {
  // One flag serves every kind of refusal for the life of the stream: after a failed create, a
  // failed lock is not logged.
  if (!_refusalLogged) {
    _refusalLogged = true;
    Log::Error(std::string("Graphics: could not ") + what + " a streaming device texture: " + SDL_GetError());
  }
}

}  // namespace engine
