#include "engine/render/BlendFill.h"

#include <cstdint>
#include <cstring>
#include <optional>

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

// The lanes of one colour's blend in one surface format: what each byte gains, and which bytes
// are kept (a format without alpha has its fourth byte cleared, as SDL writes it).
struct Blend {
  unsigned inverse = 0;
  uint16_t add[4] = {0, 0, 0, 0};
  uint8_t keepByte[4] = {0, 0, 0, 0};
  Words16 addLanes, inverseLanes;
  Bytes16 keep;

  // Nothing when the format is not 32 bits with a whole byte per channel.
  static std::optional<Blend> For(const SDL_PixelFormat& format, SDL_Color color) {
    bool withAlpha = format.Amask != 0;
    if (format.BytesPerPixel != 4 || !ByteMask(format.Rmask) || !ByteMask(format.Gmask) ||
        !ByteMask(format.Bmask) || (withAlpha && !ByteMask(format.Amask))) {
      return std::nullopt;
    }
    Blend blend;
    const unsigned a = color.a;
    blend.inverse = 255 - a;
    blend.add[ByteOf(format.Rmask)] = uint16_t(color.r * a / 255);
    blend.add[ByteOf(format.Gmask)] = uint16_t(color.g * a / 255);
    blend.add[ByteOf(format.Bmask)] = uint16_t(color.b * a / 255);
    blend.keepByte[ByteOf(format.Rmask)] = blend.keepByte[ByteOf(format.Gmask)] = blend.keepByte[ByteOf(format.Bmask)] =
        0xFF;
    if (withAlpha) {
      blend.add[ByteOf(format.Amask)] = uint16_t(a);
      blend.keepByte[ByteOf(format.Amask)] = 0xFF;
    }
    for (int i = 0; i < 16; ++i) {
      blend.addLanes[i] = blend.add[i % 4];
      blend.inverseLanes[i] = uint16_t(blend.inverse);
      blend.keep[i] = blend.keepByte[i % 4];
    }
    return blend;
  }

  // `width` pixels of `from` blended into `to` (the same row, or another of the same format).
  void Row(const uint8_t* from, uint8_t* to, int width) const {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
      Bytes16 pixels;
      std::memcpy(&pixels, from + x * 4, sizeof pixels);
      Words16 wide = __builtin_convertvector(pixels, Words16) * inverseLanes;
      wide = ((wide + 1 + (wide >> 8)) >> 8) + addLanes;
      pixels = __builtin_convertvector(wide, Bytes16) & keep;
      std::memcpy(to + x * 4, &pixels, sizeof pixels);
    }
    for (; x < width; ++x) {
      for (int c = 0; c < 4; ++c) {
        to[x * 4 + c] = static_cast<uint8_t>((Div255(inverse * from[x * 4 + c]) + add[c]) & keepByte[c]);
      }
    }
  }
};

// Runs `rows(pixels, pitch)` on the surface's pixels, locked when it must be; false when it
// cannot be locked.
template <typename Rows>
bool WithPixels(SDL_Surface& surface, const Rows& rows) {
  if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) {
    return false;
  }
  rows(static_cast<uint8_t*>(surface.pixels), surface.pitch);
  if (SDL_MUSTLOCK(&surface)) {
    SDL_UnlockSurface(&surface);
  }
  return true;
}

}  // namespace

bool BlendFill(SDL_Surface& surface, const SDL_FRect& rect, const SDL_Rect* clip, SDL_Color color) {
  std::optional<Blend> blend = Blend::For(*surface.format, color);
  if (!blend) {
    return false;
  }
  // SDL's software renderer truncates the float rectangle and draws at least one pixel each way.
  SDL_Rect area{static_cast<int>(rect.x), static_cast<int>(rect.y), SDL_max(static_cast<int>(rect.w), 1),
                SDL_max(static_cast<int>(rect.h), 1)};
  SDL_Rect bounds{0, 0, surface.w, surface.h};
  if (!SDL_IntersectRect(&area, &bounds, &area) || (clip && !SDL_IntersectRect(&area, clip, &area))) {
    return true;  // nothing of it shows
  }
  return WithPixels(surface, [&](uint8_t* pixels, int pitch) {
    for (int y = area.y; y < area.y + area.h; ++y) {
      uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch + area.x * 4;
      blend->Row(row, row, area.w);
    }
  });
}

bool BlendCopy(SDL_Surface& surface, const SDL_Rect& area, const uint8_t* source, int sourcePitch, SDL_Color color) {
  std::optional<Blend> blend = Blend::For(*surface.format, color);
  SDL_Rect bounds{0, 0, surface.w, surface.h}, inside;
  if (!blend || !SDL_IntersectRect(&area, &bounds, &inside) || !SDL_RectEquals(&inside, &area)) {
    return false;
  }
  return WithPixels(surface, [&](uint8_t* pixels, int pitch) {
    for (int y = 0; y < area.h; ++y) {
      blend->Row(source + static_cast<ptrdiff_t>(y) * sourcePitch,
                 pixels + static_cast<ptrdiff_t>(area.y + y) * pitch + area.x * 4, area.w);
    }
  });
}

}  // namespace engine
