// Graphics, headless: real SDL software rendering into memory, read back pixel by pixel.
// Screen coordinates have the origin at the bottom left; ReadPixels rows start at the top.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "support/DrawChecks.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr Color32 kBlack{0, 0, 0, 255};
constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kGreen{0, 255, 0, 255};
constexpr Color32 kBlue{0, 0, 255, 255};
constexpr Color32 kWhite{255, 255, 255, 255};

using testing_support::Quad;

// A square of side `side` about `center`, turned by `degrees` anticlockwise.
DrawCommand RotatedSquare(Vector2 center, float side, float degrees, Color color) {
  DrawCommand command = Quad({0, 0, 0, 0}, color);
  float radians = degrees * 3.14159265f / 180.0f;
  float c = std::cos(radians), s = std::sin(radians), h = side / 2;
  Vector2 local[4] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
  for (int i = 0; i < 4; ++i) {
    command.corners[i].position = {center.x + local[i].x * c - local[i].y * s,
                                   center.y + local[i].x * s + local[i].y * c};
  }
  return command;
}

// A texture whose pixels are given row by row, top row first.
std::shared_ptr<Texture> MakeTexture(int width, int height, const std::vector<Color32>& rowsFromTop) {
  auto texture = Texture::Create(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      texture->SetPixel(x, y, rowsFromTop[static_cast<size_t>(y * width + x)]);
    }
  }
  return texture;
}

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics = Graphics::Create({.width = kWidth, .height = kHeight, .backend = GraphicsBackend::Headless});
    ASSERT_TRUE(graphics->headless());
  }

  // The pixel at (x, y) in screen coordinates (origin bottom left) of the last frame.
  Color32 At(int x, int y) {
    if (!frame) {
      frame = graphics->ReadPixels();
    }
    return frame->GetPixel(x, kHeight - 1 - y);
  }

  void Draw(std::vector<DrawCommand> commands, Color clear = Color::Black()) {
    graphics->Submit(std::move(commands), clear);
    frame = nullptr;
  }

  std::unique_ptr<Graphics> graphics;
  std::shared_ptr<Texture> frame;
};

// SDL's software blending rounds differently from exact arithmetic.
::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance = 3) {
  return testing_support::ColorNear(actual, expected, tolerance);
}

TEST_F(GraphicsTest, HeadlessHasTheRequestedDrawableAndScreenFollowsIt) {
  EXPECT_EQ(graphics->backend(), GraphicsBackend::Headless);
  EXPECT_EQ(graphics->width(), kWidth);
  EXPECT_EQ(graphics->height(), kHeight);
  EXPECT_EQ(Graphics::Current(), graphics.get());
  EXPECT_EQ(Screen::width(), kWidth);
  EXPECT_EQ(Screen::height(), kHeight);
  graphics.reset();
  EXPECT_EQ(Graphics::Current(), nullptr);
  EXPECT_EQ(Screen::width(), 1920);
  EXPECT_EQ(Screen::height(), 1080);
}

TEST_F(GraphicsTest, SolidQuadIsPlacedFromTheBottomLeft) {
  Draw({Quad({4, 2, 16, 8}, {1, 0, 0, 1})}, {0, 0, 1, 1});
  EXPECT_TRUE(Near(At(4, 2), kRed));     // its bottom-left pixel
  EXPECT_TRUE(Near(At(19, 9), kRed));    // its top-right pixel
  EXPECT_TRUE(Near(At(20, 5), kBlue));   // right of it
  EXPECT_TRUE(Near(At(10, 10), kBlue));  // above it
  EXPECT_TRUE(Near(At(10, 1), kBlue));   // below it
  EXPECT_TRUE(Near(At(3, 5), kBlue));    // left of it
}

TEST_F(GraphicsTest, TexturedQuadShowsTheTextureUpright) {
  // Top row red, green; bottom row blue, white.
  auto texture = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
  texture->filterMode = FilterMode::Point;
  Draw({Quad({32, 8, 16, 16}, Color::White(), texture)});
  EXPECT_TRUE(Near(At(36, 20), kRed));    // top left
  EXPECT_TRUE(Near(At(44, 20), kGreen));  // top right
  EXPECT_TRUE(Near(At(36, 12), kBlue));   // bottom left
  EXPECT_TRUE(Near(At(44, 12), kWhite));  // bottom right
  EXPECT_TRUE(Near(At(30, 12), kBlack));
}

// A picture one texel larger than its place on each side (video converted at even sides into an
// odd place) is copied unscaled: its columns land on whole pixels and the last column and row
// are left out; fractional edges round to the nearest pixel boundary.
TEST_F(GraphicsTest, PictureOneTexelLargerIsCopiedUnscaledWithoutItsLastColumnAndRow) {
  // 4 x 4: columns red, green, blue, white; the last row black.
  std::vector<Color32> rows;
  for (int y = 0; y < 4; ++y) {
    for (Color32 c : {kRed, kGreen, kBlue, kWhite}) {
      rows.push_back(y == 3 ? kBlack : c);
    }
  }
  auto texture = MakeTexture(4, 4, rows);
  texture->filterMode = FilterMode::Point;
  // x 9.6..12.4 -> pixels 10..11 would be 2 wide; 9.6..13.4 rounds to 10..13: 3 pixels, 3 rows.
  Draw({Quad({9.6f, 19.6f, 3.8f, 3.0f}, Color::White(), texture)}, {0, 0, 0, 1});
  EXPECT_TRUE(Near(At(10, 21), kRed));
  EXPECT_TRUE(Near(At(11, 21), kGreen));
  EXPECT_TRUE(Near(At(12, 21), kBlue));
  EXPECT_TRUE(Near(At(13, 21), kBlack));  // the white column is left out
  EXPECT_TRUE(Near(At(9, 21), kBlack));
  for (int y : {20, 21, 22}) {
    EXPECT_TRUE(Near(At(11, y), kGreen)) << y;  // three rows, none of them the black one
  }
  EXPECT_TRUE(Near(At(11, 19), kBlack));
  EXPECT_TRUE(Near(At(11, 23), kBlack));
}

// A blended texture is copied in pieces, its fully transparent 32-pixel tiles left out: every
// shown texel still lands on its own pixel, and what is under the transparent tiles stays.
TEST_F(GraphicsTest, TransparentTilesOfABlendedCopyLeaveWhatIsUnderThem) {
  // 64 x 48: the top-left and bottom-right tiles (32 x 32, the bottom ones 16 tall) show a
  // pattern of opaque texels, the other two are transparent.
  auto texture = Texture::Create(64, 48);
  auto shown = [](int x, int y) { return (x < 32) == (y < 32); };
  auto texel = [](int x, int y) { return Color32{uint8_t(x * 4), uint8_t(y * 5), uint8_t(200 - x), 255}; };
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      texture->SetPixel(x, y, shown(x, y) ? texel(x, y) : Color32{255, 255, 255, 0});
    }
  }
  texture->filterMode = FilterMode::Point;
  Draw({Quad({0, 0, 64, 48}, Color::White(), texture)}, {0, 0, 1, 1});
  for (int y = 0; y < 48; y += 3) {
    for (int x = 0; x < 64; x += 5) {
      EXPECT_EQ(At(x, kHeight - 1 - y), shown(x, y) ? texel(x, y) : kBlue) << x << ", " << y;
    }
  }
}

TEST_F(GraphicsTest, RotatedQuadCoversADiamond) {
  Draw({RotatedSquare({32, 24}, 20, 45, {0, 1, 0, 1})});
  // The diamond reaches about 14.1 pixels from the centre along the axes.
  EXPECT_TRUE(Near(At(32, 24), kGreen));
  EXPECT_TRUE(Near(At(44, 24), kGreen));
  EXPECT_TRUE(Near(At(32, 36), kGreen));
  EXPECT_TRUE(Near(At(20, 24), kGreen));
  // Corners of the unturned square lie outside it.
  EXPECT_TRUE(Near(At(41, 33), kBlack));
  EXPECT_TRUE(Near(At(23, 15), kBlack));
}

TEST_F(GraphicsTest, TurnedTextureTurnsItsTexels) {
  auto texture = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
  DrawCommand turned = Quad({0, 0, 0, 0}, Color::White(), texture);
  DrawCommand square = RotatedSquare({24, 24}, 32, 90, Color::White());
  for (int i = 0; i < 4; ++i) {
    turned.corners[i].position = square.corners[i].position;
  }
  Draw({turned});
  // A quarter turn anticlockwise: the texture's top left (red) is now at the bottom left.
  EXPECT_TRUE(Near(At(14, 14), kRed));
  EXPECT_TRUE(Near(At(14, 34), kGreen));
  EXPECT_TRUE(Near(At(34, 14), kBlue));
  EXPECT_TRUE(Near(At(34, 34), kWhite));
}

TEST_F(GraphicsTest, TextureTurnedByAnEighthKeepsItsTexelsAndTheBackground) {
  auto texture = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
  texture->filterMode = FilterMode::Point;
  DrawCommand turned = Quad({0, 0, 0, 0}, Color::White(), texture);
  DrawCommand square = RotatedSquare({32, 24}, 28, 45, Color::White());
  for (int i = 0; i < 4; ++i) {
    turned.corners[i].position = square.corners[i].position;
  }
  Draw({turned}, {0, 0, 0.5f, 1});
  EXPECT_TRUE(Near(At(22, 24), kRed));    // the texture's top left, turned to the left
  EXPECT_TRUE(Near(At(32, 34), kGreen));  // top right, turned to the top
  EXPECT_TRUE(Near(At(32, 14), kBlue));
  EXPECT_TRUE(Near(At(42, 24), kWhite));
  EXPECT_TRUE(Near(At(44, 36), {0, 0, 128, 255}));  // the bounding box's corner keeps the clear colour
  EXPECT_TRUE(Near(At(20, 12), {0, 0, 128, 255}));
}

TEST_F(GraphicsTest, ClipRectangleLimitsDrawingInScreenCoordinates) {
  DrawCommand clipped = Quad({0, 0, kWidth, kHeight}, {1, 0, 0, 1});
  clipped.clip = Rect(10, 4, 20, 10);
  DrawCommand empty = Quad({0, 0, kWidth, kHeight}, {0, 1, 0, 1});
  empty.clip = Rect(40, 40, 0, 5);
  DrawCommand turned = RotatedSquare({48, 24}, 40, 30, {0, 0, 1, 1});  // the geometry path
  turned.clip = Rect(44, 20, 8, 8);
  Draw({clipped, empty, turned});
  EXPECT_TRUE(Near(At(10, 4), kRed));
  EXPECT_TRUE(Near(At(29, 13), kRed));
  EXPECT_TRUE(Near(At(9, 8), kBlack));
  EXPECT_TRUE(Near(At(30, 8), kBlack));
  EXPECT_TRUE(Near(At(15, 3), kBlack));
  EXPECT_TRUE(Near(At(15, 14), kBlack));
  EXPECT_TRUE(Near(At(40, 42), kBlack));  // an empty clip shows nothing
  EXPECT_TRUE(Near(At(48, 24), kBlue));
  EXPECT_TRUE(Near(At(42, 24), kBlack));
  EXPECT_TRUE(Near(At(48, 29), kBlack));
}

TEST_F(GraphicsTest, VertexColourTintsAndAlphaBlends) {
  auto white = MakeTexture(1, 1, {kWhite});
  auto halfGreen = MakeTexture(1, 1, {Color32{0, 255, 0, 128}});
  DrawCommand gradient = Quad({0, 40, 64, 8}, {1, 0, 0, 1});
  gradient.corners[2].color = gradient.corners[3].color = {0, 0, 1, 1};  // right edge blue
  Draw(
      {
          Quad({0, 0, 16, 16}, {1, 0, 0, 1}, white),          // tinted texture
          Quad({16, 0, 16, 16}, {1, 1, 1, 0.5f}),             // half-transparent white over red
          Quad({32, 0, 16, 16}, Color::White(), halfGreen),   // texture alpha over red clear
          Quad({48, 0, 16, 16}, {1, 1, 1, 0.5f}, halfGreen),  // both alphas multiply
          gradient,
      },
      {1, 0, 0, 1});
  EXPECT_TRUE(Near(At(8, 8), kRed));
  EXPECT_TRUE(Near(At(24, 8), {255, 128, 128, 255}));
  EXPECT_TRUE(Near(At(40, 8), {127, 128, 0, 255}));
  EXPECT_TRUE(Near(At(56, 8), {191, 64, 0, 255}));
  EXPECT_TRUE(Near(At(1, 44), {250, 0, 5, 255}, 8));
  EXPECT_TRUE(Near(At(32, 44), {128, 0, 128, 255}, 8));
  EXPECT_TRUE(Near(At(62, 44), {5, 0, 250, 255}, 8));
}

TEST_F(GraphicsTest, FilterModeChoosesSharpOrBlendedTexels) {
  auto texture = MakeTexture(2, 1, {kBlack, kWhite});
  texture->filterMode = FilterMode::Point;
  Draw({Quad({0, 0, 64, 16}, Color::White(), texture)});
  EXPECT_TRUE(Near(At(30, 8), kBlack, 0));
  EXPECT_TRUE(Near(At(33, 8), kWhite, 0));

  texture->filterMode = FilterMode::Bilinear;
  Draw({Quad({0, 0, 64, 16}, Color::White(), texture), Quad({0, 16, 64, 16}, {1, 1, 1, 0.5f}, texture)});
  EXPECT_TRUE(Near(At(32, 8), {128, 128, 128, 255}, 40));
  EXPECT_TRUE(Near(At(32, 24), {64, 64, 64, 255}, 25));  // blended while scaled
  EXPECT_TRUE(Near(At(1, 24), kBlack, 10));
}

TEST_F(GraphicsTest, ReversedUvMirrorsTheTexture) {
  auto texture = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
  texture->filterMode = FilterMode::Point;
  DrawCommand mirrored = Quad({0, 0, 16, 16}, Color::White(), texture);
  for (auto& corner : mirrored.corners) {
    corner.uv = {1 - corner.uv.x, 1 - corner.uv.y};  // both axes
  }
  DrawCommand upsideDown = Quad({32, 0, 16, 16}, Color::White(), texture);
  std::swap(upsideDown.corners[0].position, upsideDown.corners[1].position);  // corners mirrored
  std::swap(upsideDown.corners[2].position, upsideDown.corners[3].position);
  Draw({mirrored, upsideDown});
  EXPECT_TRUE(Near(At(36, 4), kRed));
  EXPECT_TRUE(Near(At(44, 4), kGreen));
  EXPECT_TRUE(Near(At(36, 12), kBlue));
  EXPECT_TRUE(Near(At(44, 12), kWhite));
  EXPECT_TRUE(Near(At(4, 12), kWhite));
  EXPECT_TRUE(Near(At(12, 12), kBlue));
  EXPECT_TRUE(Near(At(4, 4), kGreen));
  EXPECT_TRUE(Near(At(12, 4), kRed));
}

TEST_F(GraphicsTest, SubmitDrawsOnlyWhenTheFrameChanges) {
  auto texture = MakeTexture(1, 1, {kRed});
  auto frameOf = [&] { return std::vector<DrawCommand>{Quad({0, 0, 32, 48}, Color::White(), texture)}; };
  EXPECT_TRUE(graphics->Submit(frameOf(), Color::Black()));
  EXPECT_FALSE(graphics->Submit(frameOf(), Color::Black()));
  EXPECT_TRUE(Near(At(8, 8), kRed));

  texture->SetPixel(0, 0, kGreen);  // a new version: the next frame's command differs
  EXPECT_TRUE(graphics->Submit(frameOf(), Color::Black()));
  frame = nullptr;
  EXPECT_TRUE(Near(At(8, 8), kGreen));
  EXPECT_FALSE(graphics->Submit(frameOf(), Color::Black()));

  EXPECT_TRUE(graphics->Submit(frameOf(), {0, 0, 1, 1}));  // a new clear colour
  frame = nullptr;
  EXPECT_TRUE(Near(At(40, 8), kBlue));
  EXPECT_TRUE(graphics->Submit({}, {0, 0, 1, 1}));
  EXPECT_FALSE(graphics->Submit({}, {0, 0, 1, 1}));
}

// Headless, frames are drawn only when read. Read after unread frames (a full-output cover that
// skips the clear, a texture changed in place, a texture dropped), a frame must equal the same
// frame of a Graphics read, and so drawn, after every Submit.
TEST_F(GraphicsTest, AFrameReadAfterUnreadFramesEqualsOneDrawnEveryFrame) {
  auto everyFrame = Graphics::Create({.width = kWidth, .height = kHeight, .backend = GraphicsBackend::Headless});
  auto picture = MakeTexture(2, 2, {kRed, kGreen, kBlue, Color32{255, 255, 255, 128}});
  auto cover = MakeTexture(1, 1, {kGreen});
  auto frameAt = [&](int index) -> std::pair<std::vector<DrawCommand>, Color> {
    switch (index) {
      case 0: return {{Quad({0, 0, 40, 30}, Color::White(), picture)}, {0, 0, 1, 1}};
      case 1: return {{Quad({0, 0, kWidth, kHeight}, Color::White(), cover)}, {1, 0, 0, 1}};
      case 2:
        return {{Quad({8, 8, 40, 30}, {1, 1, 1, 0.5f}, picture), RotatedSquare({50, 35}, 10, 30, {1, 1, 0, 1})},
                {0.2f, 0.3f, 0.4f, 1}};
      default:
        return {{Quad({4, 2, 50, 40}, Color::White(), picture), Quad({20, 10, 30, 20}, {1, 0, 1, 0.5f})},
                {0, 0.5f, 0, 1}};
    }
  };
  std::shared_ptr<Texture> expected;
  for (int index = 0; index < 4; ++index) {
    if (index == 2) {
      picture->SetPixel(0, 0, kBlue);  // changed in place between frames
      cover.reset();                   // still held by the last submitted frames
    }
    auto [commands, clear] = frameAt(index);
    ASSERT_TRUE(everyFrame->Submit(commands, clear));
    expected = everyFrame->ReadPixels();
    ASSERT_TRUE(graphics->Submit(std::move(commands), clear));
    if (index == 1) {
      ASSERT_NE(graphics->ReadPixels(), nullptr);  // one read between unread frames
    }
  }
  EXPECT_EQ(everyFrame->drawnFrames(), 4u);
  EXPECT_EQ(graphics->drawnFrames(), 1u) << "unread frames are not drawn";
  EXPECT_EQ(graphics->cachedTextureCount(), 0u) << "the dropped texture's device copy goes without a draw";

  std::shared_ptr<Texture> read = graphics->ReadPixels();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(graphics->drawnFrames(), 2u);
  EXPECT_TRUE(read->pixels() == expected->pixels());
  ASSERT_NE(graphics->ReadPixels(), nullptr);
  EXPECT_FALSE(graphics->Submit(frameAt(3).first, frameAt(3).second));
  ASSERT_NE(graphics->ReadPixels(), nullptr);
  EXPECT_EQ(graphics->drawnFrames(), 2u) << "a frame already drawn is read again as it is";
}

TEST_F(GraphicsTest, FirstEmptyFrameStillDraws) {
  EXPECT_TRUE(graphics->Submit({}, {0, 1, 0, 1}));
  EXPECT_TRUE(Near(At(0, 0), kGreen));
}

TEST_F(GraphicsTest, TextureCacheDropsTexturesWhoseHoldersAreGone) {
  auto kept = MakeTexture(1, 1, {kRed});
  auto dropped = MakeTexture(1, 1, {kGreen});
  Draw({Quad({0, 0, 8, 8}, Color::White(), kept), Quad({8, 0, 8, 8}, Color::White(), dropped)});
  EXPECT_TRUE(Near(At(12, 4), kGreen));  // headless draws, and uploads, when the frame is read
  EXPECT_EQ(graphics->cachedTextureCount(), 2u);

  kept->SetPixel(0, 0, kBlue);  // re-uploaded in place: still one device texture for it
  Draw({Quad({0, 0, 8, 8}, Color::White(), kept), Quad({8, 0, 8, 8}, Color::White(), dropped)});
  EXPECT_TRUE(Near(At(4, 4), kBlue));
  EXPECT_EQ(graphics->cachedTextureCount(), 2u);

  std::weak_ptr<Texture> watch = dropped;
  dropped.reset();  // the last submitted frame still holds it
  EXPECT_FALSE(watch.expired());
  Draw({Quad({0, 0, 8, 8}, Color::White(), kept)});
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(graphics->cachedTextureCount(), 1u);
  EXPECT_TRUE(Near(At(4, 4), kBlue));
}

// The list's pictures while the player covers the list: alive, but in no frame. After 120 frames
// without it (the cache keeps 90, and looks every 30) a texture's device copy, and its copy
// scaled to the drawn size, go; drawn again, it is uploaded again and shows the same pixels.
TEST_F(GraphicsTest, ATextureNoFrameShowsForAWhileLosesItsDeviceCopyAndComesBackTheSame) {
  auto list = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
  auto player = MakeTexture(1, 1, {kBlue});
  const std::vector<DrawCommand> listFrame{Quad({0, 0, 40, 30}, Color::White(), list)};  // scaled
  Draw(listFrame);
  std::shared_ptr<Texture> before = graphics->ReadPixels();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(graphics->cachedTextureCount(), 1u);

  for (int frame = 0; frame < 120; ++frame) {
    // Each frame differs (the clear colour), as a playing picture's do.
    ASSERT_TRUE(graphics->Submit({Quad({0, 0, 8, 8}, Color::White(), player)}, Color(0, 0, frame % 2 * 0.5f, 1)));
    if (frame == 0) {
      ASSERT_NE(graphics->ReadPixels(), nullptr);  // the player's texture is uploaded
      EXPECT_EQ(graphics->cachedTextureCount(), 2u) << "not yet: the list was shown a frame ago";
    }
  }
  EXPECT_EQ(graphics->cachedTextureCount(), 1u) << "only the texture still shown keeps a device copy";

  Draw(listFrame);
  std::shared_ptr<Texture> after = graphics->ReadPixels();
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->pixels() == before->pixels());
  EXPECT_EQ(graphics->cachedTextureCount(), 2u);
}

// Art a tap shows (the player's frame and controls under the list): prepared, it is uploaded
// before any frame draws it and kept while frames without it go by; once drawn it ages out as
// any texture does.
TEST_F(GraphicsTest, APreparedTextureIsOnTheDeviceBeforeItsFirstFrameAndKeptUntilDrawn) {
  auto list = MakeTexture(1, 1, {kBlue});
  auto controls = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});  // top row red, green
  controls->filterMode = FilterMode::Point;
  const std::vector<DrawCommand> controlsFrame{Quad({0, 0, 40, 30}, Color::White(), controls)};  // scaled
  graphics->Prepare(controlsFrame);
  EXPECT_FALSE(graphics->PrepareNext()) << "one command, none left after it";
  EXPECT_EQ(graphics->cachedTextureCount(), 1u) << "uploaded before any frame";

  auto listFrames = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      ASSERT_TRUE(graphics->Submit({Quad({0, 0, 8, 8}, Color::White(), list)}, Color(0, 0, frame % 2 * 0.5f, 1)));
    }
    ASSERT_NE(graphics->ReadPixels(), nullptr);
  };
  listFrames(120);
  EXPECT_EQ(graphics->cachedTextureCount(), 2u) << "kept while no frame has drawn it";

  Draw(controlsFrame);
  EXPECT_TRUE(Near(At(5, 25), kRed));
  EXPECT_TRUE(Near(At(35, 25), kGreen));
  EXPECT_TRUE(Near(At(5, 5), kBlue));
  EXPECT_TRUE(Near(At(35, 5), kWhite));
  listFrames(120);
  EXPECT_EQ(graphics->cachedTextureCount(), 1u) << "drawn once, it goes like any other";
}

// The bytes of a PNG file of `width` x `height` pixels, texel (x, y) being `texel(x, y)`
// (RGBA); empty when SDL_image cannot write it.
std::vector<uint8_t> PngOf(int width, int height, const std::function<std::array<uint8_t, 4>(int, int)>& texel) {
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32), SDL_FreeSurface);
  if (!surface) {
    return {};
  }
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < width; ++x) {
      std::array<uint8_t, 4> rgba = texel(x, y);
      std::copy(rgba.begin(), rgba.end(), row + x * 4);
    }
  }
  testing_support::TempDir dir;
  const std::string file = (dir / "picture.png").string();
  if (IMG_SavePNG(surface.get(), file.c_str()) != 0) {
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Art drawn at another size than its own (a window smaller than the art's 1920 x 1080) is kept
// once, at the size it is drawn: a picture decoded from a PNG lets its store go once the device
// holds it, and a large one its full-size device copy once the copy scaled to its place is made. Drawn again,
// whole, at another size, or after a change, it shows exactly what a picture kept in memory shows.
TEST_F(GraphicsTest, ADecodedPictureKeptAtItsDrawnSizeDrawsWhatAPictureKeptWholeDraws) {
  constexpr int kArtWidth = 512, kArtHeight = 512;  // 1 MiB: large enough to be parked
  // Every texel differs; the left columns are see-through in steps, the rest opaque.
  const std::vector<uint8_t> png = PngOf(kArtWidth, kArtHeight, [](int x, int y) {
    return std::array<uint8_t, 4>{uint8_t(x * 8), uint8_t(y * 10), uint8_t(x * y), uint8_t(x < 64 ? x * 4 : 255)};
  });
  ASSERT_FALSE(png.empty());

  auto decoded = Texture::Create(1, 1);
  ASSERT_TRUE(decoded->LoadImage(png));
  auto kept = Texture::Create(kArtWidth, kArtHeight);  // the same pixels, made in memory
  ASSERT_TRUE(kept->SetPixels(decoded->pixels()));
  auto shown = [this](const std::shared_ptr<Texture>& texture, Rect place) {
    Draw({Quad(place, Color::White(), texture)}, Color(0.2f, 0.4f, 0.6f, 1));
    std::shared_ptr<Texture> read = graphics->ReadPixels();
    return read ? read->pixels() : std::vector<uint8_t>{};
  };
  const Rect smaller{2, 3, 20, 15}, other{1, 1, 27, 21}, whole{4, 4, kArtWidth, kArtHeight};

  const std::vector<uint8_t> first = shown(decoded, smaller);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(decoded->storeReleased()) << "the device holds the picture";
  EXPECT_EQ(first, shown(kept, smaller));
  for (int frame = 0; frame < 40; ++frame) {  // past the cache's look at idle device copies
    ASSERT_EQ(shown(decoded, smaller), first) << "frame " << frame;
    ASSERT_FALSE(shown(kept, smaller).empty());
  }
  EXPECT_EQ(shown(decoded, whole), shown(kept, whole));
  EXPECT_EQ(shown(decoded, other), shown(kept, other));
  EXPECT_EQ(shown(decoded, smaller), first);
  EXPECT_EQ(decoded->pixels(), kept->pixels());

  // Kept as its file bytes alone and handed over ahead of its first frame: decoded on the pool,
  // left for a later frame while that runs, then put on the device before its first frame,
  // which shows the same pixels.
  auto ahead = Texture::Create(1, 1);
  ASSERT_TRUE(ahead->LoadImage(png));
  ASSERT_TRUE(ahead->ReleaseStore());
  graphics->Prepare({Quad(smaller, Color::White(), ahead)});
  for (int frame = 0; frame < 5000 && graphics->PrepareNext(); ++frame) {
    EXPECT_TRUE(ahead->storeReleased()) << "not read while its decode runs";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(graphics->PrepareNext()) << "prepared";
  EXPECT_FALSE(ahead->decodingAhead());
  EXPECT_TRUE(ahead->storeReleased()) << "the device holds it, not the store";
  EXPECT_EQ(shown(ahead, smaller), first);

  for (int y = 100; y < 200; ++y) {  // a block that shows at the smaller size
    for (int x = 100; x < 200; ++x) {
      decoded->SetPixel(x, y, kGreen);
      kept->SetPixel(x, y, kGreen);
    }
  }
  const std::vector<uint8_t> changed = shown(decoded, smaller);
  EXPECT_NE(changed, first);
  EXPECT_EQ(changed, shown(kept, smaller));
  EXPECT_FALSE(decoded->storeReleased()) << "changed pixels have no bytes to come back from";
  EXPECT_EQ(shown(decoded, whole), shown(kept, whole));
}

// A picture under 1 MiB drawn only at another size (a card's thumbnail) that no frame shows for
// a while (the list under the player) keeps only its scaled copy: shown again it draws the same
// pixels at once, and at a new size after that (decoded again meanwhile) the pixels a picture
// kept in memory gives.
TEST_F(GraphicsTest, AScaledPictureNotShownForAWhileComesBackAsItWas) {
  constexpr int kThumbWidth = 384, kThumbHeight = 216;  // 324 KiB
  const std::vector<uint8_t> png = PngOf(kThumbWidth, kThumbHeight, [](int x, int y) {
    return std::array<uint8_t, 4>{uint8_t(x * 5), uint8_t(y * 7), uint8_t(x ^ y), 255};
  });
  ASSERT_FALSE(png.empty());
  auto decoded = Texture::Create(1, 1);
  ASSERT_TRUE(decoded->LoadImage(png));
  auto kept = Texture::Create(kThumbWidth, kThumbHeight);
  ASSERT_TRUE(kept->SetPixels(decoded->pixels()));
  auto shown = [this](const std::shared_ptr<Texture>& texture, Rect place) {
    Draw({Quad(place, Color::White(), texture)}, Color(0.2f, 0.4f, 0.6f, 1));
    std::shared_ptr<Texture> read = graphics->ReadPixels();
    return read ? read->pixels() : std::vector<uint8_t>{};
  };
  const Rect card{2, 3, 25, 14}, wider{2, 3, 26, 14};
  const std::vector<uint8_t> first = shown(decoded, card);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, shown(kept, card));
  EXPECT_EQ(shown(decoded, card), first) << "a second frame, from its copy";
  for (int frame = 0; frame < 60; ++frame) {  // another screen over it, as long as its parking takes and more
    ASSERT_TRUE(graphics->Submit({Quad({0, 0, 8, 8}, Color(0, 1, 0, 1))}, Color(0, 0, frame % 2 * 0.5f, 1)));
  }
  ASSERT_NE(graphics->ReadPixels(), nullptr);
  EXPECT_TRUE(decoded->storeReleased());
  EXPECT_EQ(shown(decoded, card), first) << "back at its place";
  for (int frame = 0; frame < 5000 && decoded->decodingAhead(); ++frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(shown(decoded, wider), shown(kept, wider)) << "a pixel wider, as a scroll makes it";
  EXPECT_EQ(shown(decoded, card), first);
  EXPECT_EQ(decoded->pixels(), kept->pixels());
}

TEST_F(GraphicsTest, TexturesWithoutPixelsAreSkipped) {
  auto texture = MakeTexture(1, 1, {kRed});
  Draw({Quad({0, 0, 8, 8}, Color::White(), nullptr), Quad({8, 0, 8, 8}, Color::White(), texture)});
  EXPECT_TRUE(Near(At(4, 4), kWhite));
  EXPECT_TRUE(Near(At(12, 4), kRed));
}

TEST_F(GraphicsTest, ScreenshotIsAPngOfTheComposedFrame) {
  auto texture = MakeTexture(2, 2, {kRed, kGreen, kBlue, Color32{255, 255, 255, 128}});
  Draw({Quad({0, 0, 40, 30}, Color::White(), texture), RotatedSquare({50, 35}, 10, 30, {1, 1, 0, 1})},
       {0.2f, 0.3f, 0.4f, 1});
  testing_support::TempDir dir;
  ASSERT_TRUE(graphics->SaveScreenshot(dir / "frame.png"));

  SDL_Surface* loaded = IMG_Load((dir / "frame.png").c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(rgba, nullptr);
  std::shared_ptr<Texture> read = graphics->ReadPixels();
  ASSERT_EQ(rgba->w, kWidth);
  ASSERT_EQ(rgba->h, kHeight);
  bool same = true;
  for (int y = 0; y < kHeight && same; ++y) {
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
    same = std::equal(row, row + kWidth * 4, read->pixels().begin() + y * kWidth * 4);
  }
  SDL_FreeSurface(rgba);
  EXPECT_TRUE(same);
}

TEST_F(GraphicsTest, ScreenshotIntoAMissingFolderFailsWithALoggedError) {
  Draw({Quad({0, 0, 8, 8}, Color::White())});
  testing_support::TempDir dir;
  LogCapture log;
  EXPECT_FALSE(graphics->SaveScreenshot(dir / "missing" / "frame.png"));
  EXPECT_TRUE(log.ContainsPart("could not write the screenshot"));
}

TEST(GraphicsCreateTest, BadSizeFallsBackToTheDefaultWithAnError) {
  LogCapture log;
  auto graphics = Graphics::Create({.width = 0, .height = 100000, .backend = GraphicsBackend::Headless});
  EXPECT_EQ(graphics->width(), 1280);
  EXPECT_EQ(graphics->height(), 720);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Graphics: size 0 x 100000 is not within 1..16384; using 1280 x 720"));
}

TEST(GraphicsCreateTest, AutoWithoutADisplayIsHeadless) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string savedDisplay = display ? display : "", savedWayland = wayland ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  auto graphics = Graphics::Create({.width = 32, .height = 16});
  if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
  if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
  EXPECT_TRUE(graphics->headless());
  EXPECT_EQ(graphics->width(), 32);
  graphics->SetFullscreen(true);  // remembered without a window
  EXPECT_TRUE(graphics->fullscreen());
}

}  // namespace
