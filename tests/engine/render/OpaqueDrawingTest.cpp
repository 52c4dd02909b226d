// Opaque drawing, headless: a frame whose last full-output quad is opaque skips the clear and
// everything under it, so each case draws over a red frame and checks that no red is left
// where the quad does not hide the output; textures said to be opaque by their writer lose that
// as soon as they are edited. Also the byte layouts of SDL's pixel formats that pictures may be
// streamed in.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/TextureStream.h"
#include "support/DrawChecks.h"

using namespace engine;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kGreen{0, 255, 0, 255};
constexpr Color32 kBlue{0, 0, 255, 255};
constexpr Color32 kHalfGreenOverBlue{0, 128, 127, 255};
constexpr Color32 kWhite{255, 255, 255, 255};
const Color kClear{0, 0, 1, 1};  // blue

using testing_support::Quad;

std::shared_ptr<Texture> Solid(Color32 color) {
  auto texture = Texture::Create(2, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      texture->SetPixel(x, y, color);
    }
  }
  return texture;
}

// SDL's software blending rounds differently from exact arithmetic.
::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance = 3) {
  return testing_support::ColorNear(actual, expected, tolerance);
}

// A pixel to check, in screen coordinates (origin bottom left).
struct Probe {
  int x, y;
  Color32 expected;
};

struct CoverCase {
  std::string name;
  std::vector<DrawCommand> commands;
  std::vector<Probe> probes;
};

const Rect kAll{0, 0, float(kWidth), float(kHeight)};

std::vector<CoverCase> CoverCases() {
  auto green = Solid(kGreen);
  auto halfGreen = Solid({0, 255, 0, 128});
  Color white = Color::White();
  DrawCommand clippedLeft = Quad(kAll, white, green);
  clippedLeft.clip = Rect{0, 0, kWidth / 2.0f, float(kHeight)};
  DrawCommand clippedWider = Quad(kAll, white, green);
  clippedWider.clip = Rect{-8, -8, kWidth + 16.0f, kHeight + 16.0f};
  DrawCommand mirrored = Quad(kAll, white, green);
  for (Vertex2D& corner : mirrored.corners) {
    corner.uv.x = 1 - corner.uv.x;
  }
  return {
      {"opaque texture over everything", {Quad(kAll, white, green)}, {{0, 0, kGreen}, {63, 47, kGreen}}},
      {"clipped to the left half", {clippedLeft}, {{4, 24, kGreen}, {60, 24, kBlue}}},
      {"clipped to more than the output", {clippedWider}, {{0, 0, kGreen}, {63, 47, kGreen}}},
      {"translucent texture", {Quad(kAll, white, halfGreen)}, {{32, 24, kHalfGreenOverBlue}}},
      {"translucent colour", {Quad(kAll, {1, 1, 1, 0.5f}, green)}, {{32, 24, kHalfGreenOverBlue}}},
      {"one column short",
       {Quad({0, 0, kWidth - 1.0f, float(kHeight)}, white, green)},
       {{62, 24, kGreen}, {63, 24, kBlue}}},
      {"shifted off the bottom",
       {Quad({0, 1, float(kWidth), float(kHeight)}, white, green)},
       {{32, 0, kBlue}, {32, 24, kGreen}}},
      {"mirrored texture", {mirrored}, {{0, 0, kGreen}, {63, 47, kGreen}}},
      {"opaque fill, then a quad on top",
       {Quad(kAll, {0, 1, 0, 1}), Quad({0, 0, 8, 8}, {1, 1, 1, 1})},
       {{4, 4, kWhite}, {32, 24, kGreen}}},
      {"a quad, then an opaque texture over it",
       {Quad({0, 0, 8, 8}, white), Quad(kAll, white, green)},
       {{4, 4, kGreen}}},
      {"a quad over part of the output only", {Quad({0, 0, 8, 8}, white)}, {{4, 4, kWhite}, {32, 24, kBlue}}},
  };
}

TEST(OpaqueDrawingTest, AFullOutputQuadHidesTheClearOnlyWhereItIsOpaqueEverywhere) {
  auto graphics = Graphics::Create({.width = kWidth, .height = kHeight, .backend = GraphicsBackend::Headless});
  for (const CoverCase& test : CoverCases()) {
    SCOPED_TRACE(test.name);
    ASSERT_TRUE(graphics->Submit({}, {1, 0, 0, 1}));  // a red frame that must not show through
    ASSERT_TRUE(graphics->Submit(test.commands, kClear));
    std::shared_ptr<Texture> frame = graphics->ReadPixels();
    ASSERT_NE(frame, nullptr);
    for (const Probe& probe : test.probes) {
      EXPECT_TRUE(Near(frame->GetPixel(probe.x, kHeight - 1 - probe.y), probe.expected))
          << "at " << probe.x << ", " << probe.y;
    }
  }
}

TEST(OpaqueDrawingTest, ATextureSaidToBeOpaqueIsBlendedAgainOnceEdited) {
  auto graphics = Graphics::Create({.width = kWidth, .height = kHeight, .backend = GraphicsBackend::Headless});
  auto texture = Texture::Create(2, 1);
  std::span<uint8_t> store = texture->rawPixels();
  for (size_t i = 0; i < store.size(); i += 4) {
    store[i] = 255, store[i + 1] = 0, store[i + 2] = 0, store[i + 3] = 255;
  }
  texture->Apply(true);
  EXPECT_TRUE(texture->knownOpaque());
  ASSERT_TRUE(graphics->Submit({Quad(kAll, Color::White(), texture)}, kClear));
  auto frame = graphics->ReadPixels();
  EXPECT_TRUE(Near(frame->GetPixel(8, 24), kRed));

  ASSERT_TRUE(texture->SetPixel(0, 0, {255, 0, 0, 0}));  // the left half now transparent
  EXPECT_FALSE(texture->knownOpaque());
  ASSERT_TRUE(graphics->Submit({Quad(kAll, Color::White(), texture)}, kClear));
  frame = graphics->ReadPixels();
  EXPECT_TRUE(Near(frame->GetPixel(8, 24), kBlue));
  EXPECT_TRUE(Near(frame->GetPixel(56, 24), kRed));
}

TEST(TextureStreamTest, LayoutsFollowTheBytesInMemoryAndOtherFormatsHaveNone) {
  bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
  struct Case {
    Uint32 format;
    std::optional<PixelLayout> layout;
  };
  const Case cases[] = {
      {SDL_PIXELFORMAT_RGBA32, PixelLayout::Rgba},  // the byte-order names
      {SDL_PIXELFORMAT_BGRA32, PixelLayout::Bgra},
      {SDL_PIXELFORMAT_ARGB32, PixelLayout::Argb},
      {SDL_PIXELFORMAT_ABGR32, PixelLayout::Abgr},
      // X11's usual window surface: a 32-bit value 0x00RRGGBB
      {SDL_PIXELFORMAT_RGB888, little ? PixelLayout::Bgrx : PixelLayout::Xrgb},
      {SDL_PIXELFORMAT_BGR888, little ? PixelLayout::Rgbx : PixelLayout::Xbgr},
      {SDL_PIXELFORMAT_RGBX8888, little ? PixelLayout::Xbgr : PixelLayout::Rgbx},
      {SDL_PIXELFORMAT_RGB565, std::nullopt},
      {SDL_PIXELFORMAT_RGB24, std::nullopt},
      {SDL_PIXELFORMAT_ARGB2101010, std::nullopt},
      {SDL_PIXELFORMAT_YV12, std::nullopt},
      {SDL_PIXELFORMAT_UNKNOWN, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextureStream::LayoutOf(c.format), c.layout) << SDL_GetPixelFormatName(c.format);
  }
}

}  // namespace
