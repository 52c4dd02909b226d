// Damage-driven drawing: which rectangles a change between two frames damages, and that a frame
// drawn by its damage alone is pixel for pixel the frame a full redraw gives (real SDL rendering,
// every damage-drawn frame compared with a full redraw by Graphics itself): headless with SDL's
// software renderer, in a window with SDL's software renderer (the dummy video driver: pictures
// streamed in the window surface's format), and with SDL's opengl renderer drawing into its
// canvas (the offscreen video driver over EGL, Mesa's llvmpipe without a GPU; skipped where it
// cannot be made).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/CommandDrawer.h"
#include "engine/render/Damage.h"
#include "engine/render/TextureCache.h"
#include "engine/render/Graphics.h"
#include "support/DrawChecks.h"
#include "support/LeakChecks.h"

using namespace engine;
using testing_support::LeakChecksOff;
using testing_support::Quad;

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

// Every pixel of the SDL top-left rectangle `inner` lies in one of `rects`.
bool Covered(const std::vector<SDL_Rect>& rects, SDL_Rect inner) {
  for (int y = inner.y; y < inner.y + inner.h; ++y) {
    for (int x = inner.x; x < inner.x + inner.w; ++x) {
      SDL_Point p{x, y};
      bool in = false;
      for (const SDL_Rect& r : rects) {
        in = in || SDL_PointInRect(&p, &r);
      }
      if (!in) {
        return false;
      }
    }
  }
  return true;
}

bool Touches(const std::vector<SDL_Rect>& rects, SDL_Rect area) {
  for (const SDL_Rect& r : rects) {
    if (SDL_HasIntersection(&r, &area)) {
      return true;
    }
  }
  return false;
}

// The SDL top-left pixels of an engine rectangle (origin bottom left) in the test's output.
SDL_Rect Pixels(Rect rect) {
  return {int(rect.xMin()), kHeight - int(rect.yMax()), int(rect.width), int(rect.height)};
}

// Sets an environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : _name(name) {
    if (const char* old = std::getenv(name)) {
      _old = old;
    }
    setenv(name, value, 1);
  }
  ~ScopedEnv() { _old ? setenv(_name, _old->c_str(), 1) : unsetenv(_name); }

 private:
  const char* _name;
  std::optional<std::string> _old;
};

// Graphics of `width` x `height` pixels on `backend` (Headless, or Gpu: SDL's opengl renderer in
// an offscreen window), every damage-drawn frame checked against a full redraw.
class DamageDrawingTest : public ::testing::TestWithParam<GraphicsBackend> {
 protected:
  void Make(int width, int height) {
    bool gpu = GetParam() == GraphicsBackend::Gpu;
    if (gpu) {
      _leakChecksOff.emplace();
      _driver.emplace("SDL_VIDEODRIVER", "offscreen");
      _renderer.emplace("SDL_RENDER_DRIVER", "opengl");
    }
    graphics = Graphics::Create({.width = width, .height = height, .backend = GetParam(), .checkDamage = true});
    if (gpu && graphics->backend() != GraphicsBackend::Gpu) {
      GTEST_SKIP() << "SDL's opengl renderer cannot be made in an offscreen window here";
    }
  }
  void TearDown() override {
    graphics.reset();
    _renderer.reset();
    _driver.reset();
    _leakChecksOff.reset();
  }

  std::unique_ptr<Graphics> graphics;

 private:
  std::optional<LeakChecksOff> _leakChecksOff;
  std::optional<ScopedEnv> _driver, _renderer;
};

std::string BackendName(const ::testing::TestParamInfo<GraphicsBackend>& info) {
  return info.param == GraphicsBackend::Gpu ? "Gpu" : "Headless";
}

std::shared_ptr<Texture> Checker(int width, int height) {
  auto texture = Texture::Create(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t a = (x + y) % 3 == 0 ? 128 : 255;
      texture->SetPixel(x, y, {uint8_t(x * 20), uint8_t(y * 30), uint8_t((x ^ y) * 16), a});
    }
  }
  return texture;
}

TEST(DamageRectangles, EachKindOfChangeDamagesWhereItWasAndWhereItIs) {
  auto text = Checker(8, 4);
  DrawCommand still = Quad({60, 40, 20, 10}, {0, 0, 1, 1});
  DrawCommand label = Quad({4, 4, 16, 8}, Color::White(), text);
  DrawCommand box = Quad({10, 30, 12, 12}, {1, 0, 0, 1});
  std::vector<DrawCommand> before{still, box, label};

  DrawCommand moved = box;
  for (auto& corner : moved.corners) {
    corner.position.x += 40;
  }
  DrawCommand recoloured = box;
  for (auto& corner : recoloured.corners) {
    corner.color = {0, 1, 0, 1};
  }
  auto changedText = Checker(8, 4);  // a new raster of the label
  DrawCommand relabelled = Quad({4, 4, 16, 8}, Color::White(), changedText);
  DrawCommand clipped = box;
  clipped.clip = Rect(10, 30, 6, 12);

  struct Case {
    const char* name;
    std::vector<DrawCommand> after;
    std::vector<Rect> damaged;  // must be inside the damage
  } cases[] = {
      {"moved", {still, moved, label}, {Rect(10, 30, 12, 12), Rect(50, 30, 12, 12)}},
      {"hidden", {still, label}, {Rect(10, 30, 12, 12)}},
      {"shown again", {still, box, box, label}, {Rect(10, 30, 12, 12)}},
      {"recoloured", {still, recoloured, label}, {Rect(10, 30, 12, 12)}},
      {"new text", {still, box, relabelled}, {Rect(4, 4, 16, 8)}},
      {"clipped", {still, clipped, label}, {Rect(10, 30, 12, 12)}},
  };
  for (const Case& c : cases) {
    std::vector<SDL_Rect> damage = Damage::Between(before, c.after, kWidth, kHeight);
    for (const Rect& rect : c.damaged) {
      EXPECT_TRUE(Covered(damage, Pixels(rect))) << c.name;
    }
    // The unchanged quad in the corner is never redrawn.
    EXPECT_FALSE(Touches(damage, Pixels(Rect(64, 14, 12, 6)))) << c.name;
  }
  EXPECT_TRUE(Damage::Between(before, before, kWidth, kHeight).empty());
  // Moving the texture's version alone (a video's next picture) damages its place, and only
  // the pixels it is copied to: each edge rounded to the nearest pixel.
  text->SetPixel(0, 0, {1, 2, 3, 255});
  DrawCommand nextPicture = label;
  nextPicture.textureVersion = text->version();
  std::vector<DrawCommand> next{still, box, nextPicture};
  std::vector<SDL_Rect> damage = Damage::Between(before, next, kWidth, kHeight);
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_TRUE(SDL_RectEquals(&damage[0], std::array<SDL_Rect, 1>{Pixels(Rect(4, 4, 16, 8))}.data()));
  DrawCommand offGrid = Quad({30.4f, 20.6f, 16.3f, 8.2f}, Color::White(), text);  // 30..47 x 21..29
  DrawCommand offGridNext = offGrid;
  text->SetPixel(1, 0, {1, 2, 3, 255});
  offGridNext.textureVersion = text->version();
  std::vector<DrawCommand> offBefore{still, offGrid}, offAfter{still, offGridNext};
  damage = Damage::Between(offBefore, offAfter, kWidth, kHeight);
  ASSERT_EQ(damage.size(), 1u);
  SDL_Rect expected{30, kHeight - 29, 17, 8};
  EXPECT_TRUE(SDL_RectEquals(&damage[0], &expected))
      << damage[0].x << "," << damage[0].y << " " << damage[0].w << "x" << damage[0].h;
}

// A graphic shown or hidden among unchanged ones (the talk bubble blinking over the player's
// controls) while the picture under them plays: the lists differ in length, and only the
// graphic's pixels, the picture's place and what really changed are damaged, not the unchanged
// commands around them.
TEST(DamageRectangles, AGraphicShownOrHiddenAmongUnchangedOnesDamagesOnlyWhatChanged) {
  auto art = Checker(10, 10);
  auto picture = Checker(40, 30);
  DrawCommand playing = Quad({8, 8, 40, 30}, Color::White(), picture);
  picture->SetPixel(0, 0, {1, 2, 3, 255});
  DrawCommand nextPicture = playing;
  nextPicture.textureVersion = picture->version();
  DrawCommand left = Quad({60, 40, 10, 10}, Color::White(), art);
  DrawCommand right = Quad({80, 40, 10, 10}, Color::White(), art);
  DrawCommand movedRight = Quad({80, 20, 10, 10}, Color::White(), art);
  DrawCommand corner = Quad({84, 2, 10, 6}, {0, 0, 1, 1});
  DrawCommand bubble = Quad({58, 8, 12, 8}, {1, 1, 1, 0.8f});
  struct Case {
    const char* name;
    std::vector<DrawCommand> before, after;
    std::vector<Rect> damaged;    // must be inside the damage
    std::vector<Rect> untouched;  // must be outside it
  } cases[] = {
      {"shown", {playing, left, right, corner}, {nextPicture, left, bubble, right, corner},
       {Rect(8, 8, 40, 30), Rect(58, 8, 12, 8)}, {Rect(60, 40, 10, 10), Rect(80, 40, 10, 10), Rect(84, 2, 10, 6)}},
      {"hidden", {playing, left, bubble, right, corner}, {nextPicture, left, right, corner},
       {Rect(8, 8, 40, 30), Rect(58, 8, 12, 8)}, {Rect(60, 40, 10, 10), Rect(80, 40, 10, 10), Rect(84, 2, 10, 6)}},
      {"hidden, and the next one moved", {playing, left, bubble, right, corner}, {nextPicture, left, movedRight, corner},
       {Rect(8, 8, 40, 30), Rect(58, 8, 12, 8), Rect(80, 40, 10, 10), Rect(80, 20, 10, 10)},
       {Rect(60, 40, 10, 10), Rect(84, 2, 10, 6)}},
      {"shown twice over a still picture", {playing, left, right}, {playing, bubble, left, bubble, right},
       {Rect(58, 8, 12, 8)}, {Rect(8, 8, 40, 30), Rect(60, 40, 10, 10), Rect(80, 40, 10, 10)}},
  };
  for (const Case& c : cases) {
    std::vector<SDL_Rect> damage = Damage::Between(c.before, c.after, kWidth, kHeight);
    for (const Rect& rect : c.damaged) {
      EXPECT_TRUE(Covered(damage, Pixels(rect))) << c.name;
    }
    for (const Rect& rect : c.untouched) {
      // Inside by the rounding margin of the damaged neighbours' bounds.
      SDL_Rect inner = Pixels(rect);
      inner = {inner.x + 3, inner.y + 3, inner.w - 6, inner.h - 6};
      EXPECT_FALSE(Touches(damage, inner)) << c.name;
    }
  }
}

// A graphic shown or hidden under a translucent shade over the whole output while another one
// over the shade changes (the player's sign under its shade as the clip's length comes in): the
// shade, the same in both frames, is not damage; only the quads that came, went or changed are.
TEST(DamageRectangles, WhatComesAndGoesBetweenKeptCommandsDamagesItselfAlone) {
  auto text = Checker(8, 4);
  auto changedText = Checker(8, 4);
  DrawCommand background = Quad({0, 0, 96, 64}, {0.2f, 0.2f, 0.3f, 1});
  DrawCommand shade = Quad({0, 0, 96, 64}, {0, 0, 0, 0.18f});
  DrawCommand sign = Quad({40, 24, 16, 16}, Color::White(), text);
  DrawCommand label = Quad({4, 4, 16, 8}, Color::White(), text);
  DrawCommand relabelled = Quad({4, 4, 16, 8}, Color::White(), changedText);
  DrawCommand button = Quad({70, 4, 10, 10}, {0, 1, 0, 1});
  struct Case {
    const char* name;
    std::vector<DrawCommand> before, after;
    std::vector<Rect> damaged;  // must be inside the damage
  } cases[] = {
      {"shown under it, relabelled over it", {background, shade, label, button},
       {background, sign, shade, relabelled, button}, {Rect(40, 24, 16, 16), Rect(4, 4, 16, 8)}},
      {"hidden under it, relabelled over it", {background, sign, shade, label, button},
       {background, shade, relabelled, button}, {Rect(40, 24, 16, 16), Rect(4, 4, 16, 8)}},
      {"shown under it and over it", {background, shade, button}, {background, sign, shade, label, button},
       {Rect(40, 24, 16, 16), Rect(4, 4, 16, 8)}},
  };
  for (const Case& c : cases) {
    std::vector<SDL_Rect> damage = Damage::Between(c.before, c.after, kWidth, kHeight);
    for (const Rect& rect : c.damaged) {
      EXPECT_TRUE(Covered(damage, Pixels(rect))) << c.name;
    }
    // Away from every quad that changed: under the kept shade, drawn the same in both frames.
    EXPECT_FALSE(Touches(damage, Pixels(Rect(60, 40, 30, 20)))) << c.name;
    EXPECT_FALSE(Touches(damage, Pixels(Rect(70, 4, 10, 10)))) << c.name;
  }
}

// The drawer's knowledge of opaque pixels, for Damage::Between.
class DrawerOccluder final : public Damage::Occluder {
 public:
  explicit DrawerOccluder(TextureCache& cache) : _cache(cache) {}
  SDL_Rect Uncovered(const DrawCommand& command, const SDL_Rect& rect) const override {
    return CommandDrawer::Uncovered(_cache, command, rect, kHeight);
  }

 private:
  TextureCache& _cache;
};

// Art of `width` x `height` whose rows from `translucentFrom` on are half transparent.
std::shared_ptr<Texture> BarArt(int width, int height, int translucentFrom) {
  auto texture = Texture::Create(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      texture->SetPixel(x, y, {uint8_t(40 + x), uint8_t(90 + y), 200, uint8_t(y < translucentFrom ? 255 : 128)});
    }
  }
  return texture;
}

// A playing picture under the controls' bar: the rows that an unchanged opaque bar drawn over it
// hides are left out of the picture's damage, and nothing else is.
TEST(DamageRectangles, WhatAnUnchangedOpaqueQuadOverAChangeHidesIsLeftOut) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  {
    TextureCache cache(renderer);
    DrawerOccluder occluder(cache);
    auto picture = Checker(80, 48);
    DrawCommand background = Quad({0, 0, 96, 64}, {0.2f, 0.2f, 0.3f, 1});
    DrawCommand shown = Quad({8, 8, 80, 48}, Color::White(), picture);  // SDL rows 8..56
    picture->SetPixel(0, 0, {1, 2, 3, 255});
    DrawCommand next = Quad({8, 8, 80, 48}, Color::White(), picture);
    DrawCommand bar = Quad({0, 40, 96, 24}, {0.9f, 0.5f, 0.1f, 1});  // SDL rows 0..24
    DrawCommand translucentBar = Quad({0, 40, 96, 24}, {0.9f, 0.5f, 0.1f, 0.9f});
    DrawCommand clippedBar = bar;
    clippedBar.clip = Rect(0, 48, 96, 16);  // SDL rows 0..16
    // 32 opaque rows (one row of tiles) over 8 half-transparent ones, unscaled: SDL rows 0..40.
    DrawCommand tiledBar = Quad({0, 24, 96, 40}, Color::White(), BarArt(96, 40, 32));
    DrawCommand dot = Quad({30, 50, 4, 4}, {0, 1, 0, 1}), movedDot = Quad({60, 50, 4, 4}, {0, 1, 0, 1});
    const SDL_Rect whole{8, 8, 80, 48};
    struct Case {
      const char* name;
      std::vector<DrawCommand> before, after;
      SDL_Rect expected;  // the damage, as one rectangle
    } cases[] = {
        {"opaque bar over it", {background, shown, bar}, {background, next, bar}, {8, 24, 80, 32}},
        {"translucent bar", {background, shown, translucentBar}, {background, next, translucentBar}, whole},
        {"bar under it", {background, bar, shown}, {background, bar, next}, whole},
        {"clipped bar", {background, shown, clippedBar}, {background, next, clippedBar}, {8, 16, 80, 40}},
        {"opaque tiles of art", {background, shown, tiledBar}, {background, next, tiledBar}, {8, 32, 80, 24}},
    };
    for (const Case& c : cases) {
      std::vector<SDL_Rect> damage;
      Damage::Between(c.before, c.after, kWidth, kHeight, damage, &occluder);
      ASSERT_EQ(damage.size(), 1u) << c.name;
      EXPECT_TRUE(SDL_RectEquals(&damage[0], &c.expected))
          << c.name << ": " << damage[0].x << "," << damage[0].y << " " << damage[0].w << "x" << damage[0].h;
    }
    // A bar that moves too: it is no cover, and the picture is damaged whole.
    DrawCommand movedBar = Quad({0, 38, 96, 24}, {0.9f, 0.5f, 0.1f, 1});
    std::vector<DrawCommand> before{background, shown, bar}, after{background, next, movedBar};
    std::vector<SDL_Rect> damage;
    Damage::Between(before, after, kWidth, kHeight, damage, &occluder);
    EXPECT_TRUE(Covered(damage, whole));
    // What changes over the bar is damaged where it was and where it is, bar or no bar.
    before = {background, shown, bar, dot};
    after = {background, next, bar, movedDot};
    Damage::Between(before, after, kWidth, kHeight, damage, &occluder);
    EXPECT_TRUE(Covered(damage, Pixels(Rect(30, 50, 4, 4))));
    EXPECT_TRUE(Covered(damage, Pixels(Rect(60, 50, 4, 4))));
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

TEST(DamageRectangles, ManyChangesAreMergedIntoAFewRectanglesThatDoNotOverlap) {
  std::vector<SDL_Rect> rects;
  for (int i = 0; i < 30; ++i) {
    rects.push_back({(i * 37) % 90, (i * 53) % 60, 5 + i % 7, 4 + i % 5});
  }
  std::vector<SDL_Rect> merged = Damage::Merge(rects);
  EXPECT_LE(merged.size(), Damage::kMaxRectangles);
  for (const SDL_Rect& r : rects) {
    EXPECT_TRUE(Covered(merged, r));
  }
  for (size_t i = 0; i < merged.size(); ++i) {
    for (size_t j = i + 1; j < merged.size(); ++j) {
      EXPECT_FALSE(SDL_HasIntersection(&merged[i], &merged[j]));
    }
  }
}

// A sequence of frames with every kind of change, each drawn by its damage and compared with a
// full redraw: scaled and unscaled textures, blending, turned quads, clips and per-corner
// colours, a picture crossing the others, a still one whose content changes under another.
TEST_P(DamageDrawingTest, EveryFrameDrawnByItsDamageEqualsAFullRedraw) {
  // The GPU draws a frame that changes more than half of the output in full, straight to the
  // screen: there the frames go to an output four times their size, where each changes less.
  int scale = GetParam() == GraphicsBackend::Gpu ? 2 : 1;
  Make(kWidth * scale, kHeight * scale);
  auto art = Checker(7, 5);  // drawn scaled: 7 texels over 30 pixels
  auto sharp = Checker(5, 5);
  sharp->filterMode = FilterMode::Point;
  auto picture = Checker(12, 8);
  auto screen = Texture::Create(30, 20);
  auto paint = [&screen](int step) {  // every pixel of the picture, edges included
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 30; ++x) {
        screen->SetPixel(x, y, {uint8_t(x * 8 + step * 10), uint8_t(y * 12), uint8_t(90 + step * 5), 255});
      }
    }
    screen->Apply(true);
  };
  for (int step = 0; step < 24; ++step) {
    float shift = float(step) * 2.7f;
    std::vector<DrawCommand> frame;
    frame.push_back(Quad({0, 0, 96, 64}, {0.2f, 0.2f, 0.3f, 1}));
    frame.push_back(Quad({3.4f, 6.6f, 30.2f, 21.5f}, Color::White(), art));
    frame.push_back(Quad({50, 10, 5, 5}, Color::White(), sharp));
    DrawCommand moving = Quad({shift, 20.5f, 12, 8}, {1, 1, 1, step % 2 ? 0.6f : 1.0f}, picture);
    if (step % 3 == 0) {
      moving.clip = Rect(10, 0, 50, 64);
    }
    frame.push_back(moving);
    DrawCommand corners = Quad({60, 30 + float(step % 4), 20, 20}, {1, 0, 0, 0.8f});
    corners.corners[2].color = {0, 0, 1, 0.4f};
    frame.push_back(corners);
    if (step % 5 != 2) {
      DrawCommand turned = Quad({0, 0, 0, 0}, {0, 1, 0, 0.7f}, art);
      float c = 0.8f, s = 0.6f * float(step % 2 ? 1 : -1);
      Vector2 centre{40, 40}, local[4] = {{-8, -5}, {-8, 5}, {8, 5}, {8, -5}};
      for (int i = 0; i < 4; ++i) {
        turned.corners[i].position = {centre.x + local[i].x * c - local[i].y * s,
                                      centre.y + local[i].x * s + local[i].y * c};
      }
      frame.push_back(turned);
    }
    // A still opaque picture off the pixel grid whose content changes every other frame, under
    // a translucent quad and beside the others.
    DrawCommand video = Quad({62.3f, 4.6f, 30.4f, 19.7f}, Color::White(), screen);
    if (step % 2 == 0) {
      paint(step);
    }
    video.textureVersion = screen->version();
    frame.insert(frame.begin() + 1, video);
    if (step % 4 == 1) {
      picture->SetPixel(step % 12, 3, {255, 255, 0, 255});  // the next picture
    }
    frame[4].textureVersion = picture->version();
    frame.push_back(Quad({70.5f, 10, 9, 30}, {1, 1, 1, 0.5f}));  // over part of the still picture
    graphics->Submit(std::move(frame), Color::Black());
  }
  EXPECT_GT(graphics->damageFrames(), 20u);
  EXPECT_EQ(graphics->damageMismatches(), 0u);
}

// Quads shown and hidden in turn under and over a translucent shade, while kept ones move
// around them: each frame drawn by its damage equals a full redraw.
TEST_P(DamageDrawingTest, QuadsComingAndGoingAroundAKeptShadeAreDrawnAsAFullRedrawDrawsThem) {
  Make(kWidth, kHeight);
  auto art = Checker(7, 5);
  auto label = Checker(8, 4);
  for (int step = 0; step < 16; ++step) {
    std::vector<DrawCommand> frame;
    frame.push_back(Quad({0, 0, 96, 64}, {0.2f, 0.2f, 0.3f, 1}));
    frame.push_back(Quad({3.4f, 6.6f, 30.2f, 21.5f}, Color::White(), art));
    if (step % 3 != 1) {
      frame.push_back(Quad({40.5f, 24, 16, 16}, {1, 1, 1, 0.7f}, art));  // under the shade
    }
    if (step % 4 == 2) {
      frame.push_back(Quad({20, 30, 12, 12}, {1, 0, 0, 1}));
    }
    frame.push_back(Quad({0, 0, 96, 64}, {0.1f, 0.05f, 0.2f, 0.18f}));  // the shade, always there
    if (step % 2 == 0) {
      frame.push_back(Quad({4, 4, 16, 8}, Color::White(), label));  // over it
    }
    frame.push_back(Quad({70, 4 + float(step % 3), 10, 10}, {0, 1, 0, 1}));
    if (step % 5 == 3) {
      frame.push_back(Quad({50, 40, 20, 14}, {0, 0, 1, 0.5f}));
    }
    graphics->Submit(std::move(frame), Color::Black());
  }
  EXPECT_GT(graphics->damageFrames(), 12u);
  EXPECT_EQ(graphics->damageMismatches(), 0u);
}

// A picture that the drawing code writes straight into a device texture (a video's).
class StreamedPicture final : public Texture {
 public:
  StreamedPicture(int width, int height) : Texture(width, height, true) {}
  bool streamable() const override { return true; }
  void Paint(int step) {
    for (int y = 0; y < height(); ++y) {
      for (int x = 0; x < width(); ++x) {
        SetPixel(x, y, {uint8_t(x * 2 + step * 9), uint8_t(y * 2 + step), uint8_t((x ^ y) + step * 5), 255});
      }
    }
    Apply(true);
  }
};

// The software renderer in a window (SDL's dummy video driver), the way the player shows its
// controls: a playing picture inside a frame whose border overlaps its edges, under a shade,
// an opaque bar with translucent edges, a button, a blinking bubble and a growing progress
// fill, shown, changed, hidden, shown again and with the window resized; every frame drawn by
// its damage is compared with a full redraw by Graphics itself.
TEST(DamageDrawingSoftware, ControlsOverAPlayingPictureAreDrawnAsAFullRedrawDrawsThem) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  auto graphics =
      Graphics::Create({.width = 320, .height = 240, .backend = GraphicsBackend::Software, .checkDamage = true});
  if (graphics->backend() != GraphicsBackend::Software) {
    GTEST_SKIP() << "no software window with SDL's dummy video driver here";
  }
  auto picture = std::make_shared<StreamedPicture>(280, 200);
  auto frameArt = Texture::Create(320, 240);  // an opaque border, soft inner corners over the picture
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      bool border = x < 24 || x >= 296 || y < 16 || y >= 224;
      bool corner = (x < 40 || x >= 280) && (y < 36 || y >= 204);
      frameArt->SetPixel(x, y, {230, 120, 40, uint8_t(border ? 255 : corner ? 120 : 0)});
    }
  }
  auto bar = BarArt(320, 40, 30);
  int width = 320, height = 240;
  for (int step = 0; step < 40; ++step) {
    if (step == 25) {
      SDL_Window* window = nullptr;
      for (Uint32 id = 1; id < 64; ++id) {
        window = SDL_GetWindowFromID(id) ? SDL_GetWindowFromID(id) : window;
      }
      ASSERT_NE(window, nullptr);
      SDL_SetWindowSize(window, 360, 260);
      graphics->PumpEvents();
      width = graphics->width();
      height = graphics->height();
    }
    float w = float(width), h = float(height);
    picture->Paint(step);
    std::vector<DrawCommand> frame;
    frame.push_back(Quad({0, 0, w, h}, {0.3f, 0.6f, 0.9f, 1}));
    frame.push_back(Quad({20, 20, 280, 200}, Color::White(), picture));
    frame.push_back(Quad({0, 0, 320, 240}, Color::White(), frameArt));
    bool controls = step % 12 < 7;
    if (controls) {
      frame.push_back(Quad({0, 0, w, h}, {0, 0, 0, step % 12 == 5 ? 0.3f : 0.18f}));
      frame.push_back(Quad({0, h - 40 - float(step % 12 == 4), 320, 40}, {1, 1, 1, step % 12 == 3 ? 0.9f : 1}, bar));
      frame.push_back(Quad({120, h - 20, 20, 12}, {1, step % 2 ? 0.2f : 0.8f, 0.2f, 1}));
      if (step % 3 != 0) {  // a bubble that blinks among the controls
        frame.push_back(Quad({150, 60, 40, 30}, Color::White(), frameArt));
      }
      frame.push_back(Quad({40, 36, 4 + float(step) * 5.5f, 6}, {1, 0.5f, 0, 1}));
    }
    graphics->Submit(std::move(frame), Color::Black());
  }
  EXPECT_GT(graphics->damageFrames(), 30u);
  EXPECT_EQ(graphics->damageMismatches(), 0u);
}

// On the GPU, a frame is drawn by its damage into a canvas that keeps the last one; a new canvas
// (the window resized, render targets lost) holds nothing, so the frame after it is drawn in
// full, as is the frame after one drawn straight on the screen. A moved square leaves no trace
// where it was, whichever way a frame was drawn.
TEST_P(DamageDrawingTest, OnTheGpuANewCanvasIsDrawnInFullAndAMovedSquareLeavesNoTrace) {
  if (GetParam() != GraphicsBackend::Gpu) {
    GTEST_SKIP() << "the canvas is the GPU renderer's";
  }
  Make(kWidth, kHeight);
  const Color32 kBackground{51, 51, 77, 255}, kSquare{255, 0, 0, 255};
  auto frame = [](float x, float width, float height) {
    return std::vector<DrawCommand>{Quad({0, 0, width, height}, {0.2f, 0.2f, 0.3f, 1}),
                                    Quad({x, 20, 10, 10}, {1, 0, 0, 1})};
  };
  // The pixel at (x, 25) from the bottom left of the frame read now.
  auto at = [this](int x) {
    std::shared_ptr<Texture> pixels = graphics->ReadPixels();
    return pixels ? pixels->GetPixel(x, pixels->height() - 1 - 25) : Color32{};
  };
  auto expectSquareAt = [&](int x, int was) {
    EXPECT_EQ(at(x + 5), kSquare) << "the square at " << x;
    EXPECT_EQ(at(was + 5), kBackground) << "where the square was, at " << was;
  };

  ASSERT_TRUE(graphics->Submit(frame(10, kWidth, kHeight), Color::Black()));
  ASSERT_TRUE(graphics->Submit(frame(50, kWidth, kHeight), Color::Black()));
  EXPECT_EQ(graphics->damageFrames(), 1u);
  expectSquareAt(50, 10);

  SDL_Event lost{};
  lost.type = SDL_RENDER_TARGETS_RESET;
  ASSERT_EQ(SDL_PushEvent(&lost), 1);
  graphics->PumpEvents();
  ASSERT_TRUE(graphics->Submit(frame(30, kWidth, kHeight), Color::Black()));
  EXPECT_EQ(graphics->damageFrames(), 1u);
  expectSquareAt(30, 50);

  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(window, 120, 80);
  graphics->PumpEvents();
  ASSERT_EQ(graphics->width(), 120);
  ASSERT_TRUE(graphics->Submit(frame(80, 120, 80), Color::Black()));
  EXPECT_EQ(graphics->damageFrames(), 1u);
  EXPECT_EQ(graphics->ReadPixels()->width(), 120);
  expectSquareAt(80, 30);

  ASSERT_TRUE(graphics->Submit(frame(100, 120, 80), Color::Black()));
  EXPECT_EQ(graphics->damageFrames(), 2u);
  expectSquareAt(100, 80);

  // A frame that changes most of the window is drawn in full on the screen, not in the canvas,
  // so the one after it is drawn in full in the canvas; then by damage again.
  auto recoloured = [&frame](float x) {
    std::vector<DrawCommand> commands = frame(x, 120, 80);
    for (Vertex2D& corner : commands[0].corners) {
      corner.color = {0.3f, 0.2f, 0.2f, 1};
    }
    return commands;
  };
  const Color32 kNewBackground{77, 51, 51, 255};
  ASSERT_TRUE(graphics->Submit(recoloured(100), Color::Black()));
  auto ahead = Checker(4, 4);  // a texture uploaded between frames leaves the canvas as it was
  graphics->Prepare({Quad({0, 0, 4, 4}, Color::White(), ahead)});
  graphics->PrepareNext();
  ASSERT_TRUE(graphics->Submit(recoloured(60), Color::Black()));
  ASSERT_TRUE(graphics->Submit(recoloured(20), Color::Black()));
  EXPECT_EQ(graphics->damageFrames(), 3u);
  EXPECT_EQ(at(25), kSquare);
  EXPECT_EQ(at(65), kNewBackground);
  EXPECT_EQ(at(105), kNewBackground);
  EXPECT_EQ(graphics->damageMismatches(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Backends, DamageDrawingTest, ::testing::Values(GraphicsBackend::Headless, GraphicsBackend::Gpu),
                         BackendName);

}  // namespace
