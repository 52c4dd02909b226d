#include "engine/render/BlendFill.h"

#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// Four pixels' bytes, and the same widened to 16 bits each (GCC and Clang vector extensions:
// SSE2 on x86-64, NEON on ARM, plain code elsewhere).
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint16_t Words16 __attribute__((vector_size(32)));

// x / 255 for 0 <= x <= 255 * 255, exactly (the vector loop spells out the same).
unsigned Div255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }

// The byte of a 32-bit pixel in memory that holds the channel of `mask` (one whole byte).
int ByteOf(uint32_t mask) {
  int shift = 0;
  while (shift < 32 && ((mask >> shift) & 0xFF) != 0xFF) {
    shift += 8;
  }
  return SDL_BYTEORDER == SDL_LIL_ENDIAN ? shift / 8 : 3 - shift / 8;
}

bool ByteMask(uint32_t mask) {
  return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
}

}  // namespace

bool BlendFill(SDL_Surface& surface, const SDL_FRect& rect, const SDL_Rect* clip, SDL_Color color) {
  const SDL_PixelFormat& format = *surface.format;
  bool withAlpha = format.Amask != 0;
  if (format.BytesPerPixel != 4 || !ByteMask(format.Rmask) || !ByteMask(format.Gmask) || !ByteMask(format.Bmask) ||
      (withAlpha && !ByteMask(format.Amask))) {
    return false;
  }
  // SDL's software renderer truncates the float rectangle and draws at least one pixel each way.
  SDL_Rect area{static_cast<int>(rect.x), static_cast<int>(rect.y), SDL_max(static_cast<int>(rect.w), 1),
                SDL_max(static_cast<int>(rect.h), 1)};
  SDL_Rect bounds{0, 0, surface.w, surface.h};
  if (!SDL_IntersectRect(&area, &bounds, &area) || (clip && !SDL_IntersectRect(&area, clip, &area))) {
    return true;  // nothing of it shows
  }
  const unsigned a = color.a, inverse = 255 - a;
  // What each byte of a pixel gains, and which bytes are kept: a format without alpha has its
  // fourth byte cleared, as SDL writes it.
  uint16_t add[4] = {0, 0, 0, 0};
  uint8_t keepByte[4] = {0, 0, 0, 0};
  add[ByteOf(format.Rmask)] = uint16_t(color.r * a / 255);
  add[ByteOf(format.Gmask)] = uint16_t(color.g * a / 255);
  add[ByteOf(format.Bmask)] = uint16_t(color.b * a / 255);
  keepByte[ByteOf(format.Rmask)] = keepByte[ByteOf(format.Gmask)] = keepByte[ByteOf(format.Bmask)] = 0xFF;
  if (withAlpha) {
    add[ByteOf(format.Amask)] = uint16_t(a);
    keepByte[ByteOf(format.Amask)] = 0xFF;
  }
  Words16 addLanes, inverseLanes;
  Bytes16 keep;
  for (int i = 0; i < 16; ++i) {
    addLanes[i] = add[i % 4];
    inverseLanes[i] = uint16_t(inverse);
    keep[i] = keepByte[i % 4];
  }
  if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) {
    return false;
  }
  for (int y = area.y; y < area.y + area.h; ++y) {
    uint8_t* row = static_cast<uint8_t*>(surface.pixels) + static_cast<ptrdiff_t>(y) * surface.pitch + area.x * 4;
    int x = 0;
    for (; x + 4 <= area.w; x += 4) {
      Bytes16 pixels;
      std::memcpy(&pixels, row + x * 4, sizeof pixels);
      Words16 wide = __builtin_convertvector(pixels, Words16) * inverseLanes;
      wide = ((wide + 1 + (wide >> 8)) >> 8) + addLanes;
      pixels = __builtin_convertvector(wide, Bytes16) & keep;
      std::memcpy(row + x * 4, &pixels, sizeof pixels);
    }
    for (; x < area.w; ++x) {
      uint8_t* pixel = row + x * 4;
      for (int c = 0; c < 4; ++c) {
        pixel[c] = static_cast<uint8_t>((Div255(inverse * pixel[c]) + add[c]) & keepByte[c]);
      }
    }
  }
  if (SDL_MUSTLOCK(&surface)) {
    SDL_UnlockSurface(&surface);
  }
  return true;
}

}  // namespace engine
