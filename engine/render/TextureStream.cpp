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
  int shiftBytes = std::countr_zero(mask) / 8;
  return SDL_BYTEORDER == SDL_LIL_ENDIAN ? shiftBytes : 3 - shiftBytes;
}

bool IsByteMask(Uint32 mask) { return mask != 0 && (mask >> std::countr_zero(mask)) == 0xFF; }

}  // namespace

std::optional<PixelLayout> TextureStream::LayoutOf(uint32_t sdlFormat) {
  int bits = 0;
  Uint32 r = 0, g = 0, b = 0, a = 0;
  if (SDL_ISPIXELFORMAT_FOURCC(sdlFormat) || !SDL_PixelFormatEnumToMasks(sdlFormat, &bits, &r, &g, &b, &a) ||
      SDL_BYTESPERPIXEL(sdlFormat) != 4 || !IsByteMask(r) || !IsByteMask(g) || !IsByteMask(b) ||
      (a != 0 && !IsByteMask(a))) {
    return std::nullopt;
  }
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

std::optional<TextureStream::Pixels> TextureStream::Lock() {
  void* pixels = nullptr;
  int pitch = 0;
  if (!_texture) {
    return std::nullopt;
  }
  if (SDL_LockTexture(_texture, nullptr, &pixels, &pitch) != 0) {
    LogRefusal("lock");
    return std::nullopt;
  }
  return Pixels{static_cast<uint8_t*>(pixels), pitch};
}

void TextureStream::Commit(uint64_t version) {
  SDL_UnlockTexture(_texture);
  _version = version;
  _onlyCopy = true;
}

bool TextureStream::Upload(const Texture& texture) {
  std::optional<Pixels> target = Lock();
  if (!target) {
    return false;
  }
  int converted = SDL_ConvertPixels(_width, _height, SDL_PIXELFORMAT_RGBA32, texture.pixels().data(),
                                    _width * Texture::kBytesPerPixel, _sdlFormat, target->data, target->pitch);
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
  if (!_onlyCopy || _version != texture.version() || texture.width() != _width || texture.height() != _height) {
    return;
  }
  std::span<uint8_t> store = texture.storeToRestore();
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
  _onlyCopy = false;
}

void TextureStream::LogRefusal(const char* what) {
  if (!_refusalLogged) {
    _refusalLogged = true;
    Log::Error(std::string("Graphics: could not ") + what + " a streaming device texture: " + SDL_GetError());
  }
}

}  // namespace engine
