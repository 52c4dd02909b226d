/*
 * Draws the same translucent rectangle twice, once with BlendFill and once with SDL's own software
 * renderer, and compares the resulting memory byte by byte. Both sides start from a fresh surface
 * holding the same pattern, so SDL's output is the expected value and no blend results are written
 * down here. One test varies the colour and the 32-bit format, another the rectangle and clip. The
 * last checks that a 16-bit surface is refused and left unchanged.
 */
#include "engine/render/BlendFill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace engine {
namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr MakeSurface(uint32_t format, int width, int height) {
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format), &SDL_FreeSurface);
  EXPECT_TRUE(surface) << SDL_GetError();
  return surface;
}

// Every byte value in every channel somewhere: the pixel at (x, y) differs in each byte.
void FillPattern(SDL_Surface& surface) {
  for (int y = 0; y < surface.h; ++y) {
    // Rows are found through the pitch, which counts bytes, so the offset is added before the cast
    // to 32-bit pixels.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface.pixels) + y * surface.pitch);
    for (int x = 0; x < surface.w; ++x) {
      // At x = 10, y = 2 the bytes from the top are 10, 2, 245 and 76, giving 0x0A02F54C whatever
      // the surface's format.
      row[x] = (uint32_t(x & 255) << 24) | (uint32_t(y & 255) << 16) | (uint32_t(255 - (x & 255)) << 8) |
               uint32_t((x * 7 + y * 3) & 255);
    }
  }
}

// The pixels SDL's own software renderer leaves after the same blended fill.
std::vector<uint8_t> SdlFill(uint32_t format, int width, int height, const SDL_FRect& rect, const SDL_Rect* clip,
                             SDL_Color color) {
  SurfacePtr surface = MakeSurface(format, width, height);
  FillPattern(*surface);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
  EXPECT_NE(renderer, nullptr) << SDL_GetError();
  SDL_RenderSetClipRect(renderer, clip);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
  SDL_RenderFillRectF(renderer, &rect);
  // SDL may queue draw commands, so the fill has to be flushed before the pixels are read.
  SDL_RenderFlush(renderer);
  SDL_DestroyRenderer(renderer);
  const auto* pixels = static_cast<const uint8_t*>(surface->pixels);
  // The bytes are copied out because the surface is freed on return. Whole rows are taken, so a
  // write outside the rectangle shows up too.
  return {pixels, pixels + static_cast<size_t>(surface->pitch) * height};
}

std::vector<uint8_t> OurFill(uint32_t format, int width, int height, const SDL_FRect& rect, const SDL_Rect* clip,
                             SDL_Color color) {
  SurfacePtr surface = MakeSurface(format, width, height);
  FillPattern(*surface);
  EXPECT_TRUE(BlendFill(*surface, rect, clip, color));
  const auto* pixels = static_cast<const uint8_t*>(surface->pixels);
  return {pixels, pixels + static_cast<size_t>(surface->pitch) * height};
}

TEST(BlendFill, GivesSdlsPixelsForEveryAlphaAndByteValue) {
  // 256 x 256 pixels of the pattern, the rectangle 255 wide so that the last pixel of each row
  // takes the path for fewer than four.
  const SDL_FRect rect{0, 0, 255, 256};
  for (uint32_t format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGBA32,
                          SDL_PIXELFORMAT_BGR888}) {
    // Steps of 3 reach both ends, 0 and 255.
    for (int alpha = 0; alpha < 256; alpha += 3) {
      // The products wrap to a byte: alpha 3 gives red 111, green 280 - 256 = 24 and blue 252.
      SDL_Color color{uint8_t(alpha * 37), uint8_t(alpha * 91 + 7), uint8_t(255 - alpha), uint8_t(alpha)};
      ASSERT_EQ(OurFill(format, 256, 256, rect, nullptr, color), SdlFill(format, 256, 256, rect, nullptr, color))
          << SDL_GetPixelFormatName(format) << " alpha " << alpha;
    }
  }
}

TEST(BlendFill, CoversThePixelsSdlCoversForFractionalClippedAndOutsideRectangles) {
  struct Case {
    SDL_FRect rect;
    bool clipped;
    SDL_Rect clip;
  };
  // Overlapping its clip, the rectangle from (20, 10) keeps only columns 20 to 24 and rows 10 to
  // 14.
  const Case cases[] = {
      {{10.4f, 3.6f, 50.7f, 20.2f}, false, {}},   // fractional corners and sides
      {{5, 5, 0.4f, 0.3f}, false, {}},            // less than a pixel
      {{-20, -8, 70, 40}, false, {}},             // past the top left
      {{60, 30, 100, 100}, false, {}},            // past the bottom right
      {{0, 0, 80, 48}, true, {13, 7, 30, 21}},    // inside a clip
      {{20, 10, 30, 30}, true, {0, 0, 25, 15}},   // overlapping a clip
      {{20, 10, 30, 30}, true, {60, 40, 10, 5}},  // outside its clip: nothing
  };
  const SDL_Color shade{0x1B, 0x12, 0x2E, 46};
  for (const Case& c : cases) {
    // A null pointer means no clip, which differs from the empty rectangle stored in the unclipped
    // cases.
    const SDL_Rect* clip = c.clipped ? &c.clip : nullptr;
    EXPECT_EQ(OurFill(SDL_PIXELFORMAT_RGB888, 80, 48, c.rect, clip, shade),
              SdlFill(SDL_PIXELFORMAT_RGB888, 80, 48, c.rect, clip, shade))
        << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h;
  }
}

TEST(BlendFill, LeavesOtherFormatsToSdl) {
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 16, SDL_PIXELFORMAT_RGB565), &SDL_FreeSurface);
  ASSERT_TRUE(surface);
  std::vector<uint8_t> before(static_cast<const uint8_t*>(surface->pixels),
                              static_cast<const uint8_t*>(surface->pixels) + surface->pitch * 8);
  EXPECT_FALSE(BlendFill(*surface, {0, 0, 8, 8}, nullptr, {255, 0, 0, 128}));
  EXPECT_EQ(0, std::memcmp(before.data(), surface->pixels, before.size()));
}

}  // namespace
}  // namespace engine
