// The UI composer: drawing order, what is skipped, sprite and raw-image coordinates, letterbox
// clipping, presenting only on change, and a golden screenshot from the software renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRenderer.h"

using namespace engine;
using ui_test::Layout;
using ui_test::UiWorld;

namespace {

// Fields follow Layout's order: both anchors, pivot, size, position. Anchors at opposite corners
// with a zero size make the rect equal its parent; a non-zero size is then added to the parent's
// size rather than replacing it.
const Layout kStretch{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};

// Reads only the first corner, which is enough for images with one flat colour. The list keeps
// drawing order, so one comparison checks order, count and the absence of extra commands.
std::vector<Color> ColoursOf(const std::vector<DrawCommand>& commands) {
  std::vector<Color> colours;
  for (const auto& command : commands) {
    colours.push_back(command.corners[0].color);
  }
  return colours;
}

TEST(UIRenderer, DrawsCanvasesBySortingOrderAndHierarchiesParentFirstSkippingWhatIsOff) {
  UiWorld world(1920, 1080);
  const Color red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), grey(0.5f, 0.5f, 0.5f), white(1, 1, 1);
  auto& main = world.MakeCanvas("main", 0);
  // The walk is depth first: "b" is a child of "a", so green must come after red and before its
  // parent's sibling "c" in blue.
  auto& a = world.MakeImage("a", main, {}, red);
  world.MakeImage("b", a.sceneObject(), {}, green);
  world.MakeImage("c", main, {}, blue);
  auto& hidden = world.MakeImage("hidden", main, {}, grey);
  world.MakeImage("underHidden", hidden.sceneObject(), {}, grey);
  // Only the parent is switched off. The child's own flag is untouched, so this checks that
  // inactivity reaches down the hierarchy.
  hidden.sceneObject().SetActive(false);
  world.MakeImage("disabled", main, {}, grey).SetEnabled(false);
  // Active and enabled, but with zero alpha, so it has to be left out of the list as well.
  world.MakeImage("invisible", main, {}, Color(1, 1, 1, 0));
  // Created after "main" but sorted at -1, so its white image must come first: creation order must
  // not decide.
  auto& under = world.MakeCanvas("under", -1);
  world.MakeImage("first", under, {}, white);
  auto& world3d = world.MakeCanvas("world", 9);
  // A world-space canvas is not part of this composed list; with order 9 its grey would otherwise
  // be the last entry.
  world3d.GetComponent<Canvas>()->SetRenderMode(RenderMode::WorldSpace);
  world.MakeImage("inWorld", world3d, {}, grey);

  auto commands = UIRenderer::Compose();
  EXPECT_EQ(ColoursOf(commands), (std::vector<Color>{white, red, green, blue}));
  for (const auto& command : commands) {
    EXPECT_EQ(command.clip, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(command.texture, nullptr) << "no sprite: a solid rectangle";
  }
}

TEST(UIRenderer, SpritesRawImagesAndTheLetterbox) {
  // A square window round a 16:9 canvas: the scale is 1000 / 1920, the canvas is 1080 * 1000 /
  // 1920 = 562.5 high, and the bars are (1000 - 562.5) / 2 = 218.75 each.
  UiWorld world(1000, 1000);
  auto& canvas = world.MakeCanvas();
  auto texture = Texture::Create(64, 32);
  auto& image = world.MakeImage("sprite", canvas, {.size = {400, 400}});
  // On the 64 x 32 texture, columns 16 to 48 give u 0.25 to 0.75. Rows 8 to 24 from the top become
  // v 1 - 24/32 = 0.25 at the bottom edge and 1 - 8/32 = 0.75 at the top edge.
  image.SetSprite(Sprite::Create(texture, Rect(16, 8, 32, 16), {0.5f, 0.5f}));
  // The 32 x 16 sprite in a 400 x 400 rect keeps its full width and shrinks to 200 high, hence the
  // half extents of 200 and 100 units below.
  image.SetPreserveAspect(true);
  auto& raw = world.MakeRect("raw", canvas, {.size = {100, 100}}).AddComponent<RawImage>();
  raw.SetTexture(texture);
  // The last two values are width and height, so this is the right half of the texture: u from 0.5
  // to 1, v from 0 to 1.
  raw.SetUvRect(Rect(0.5f, 0, 0.5f, 1));

  auto commands = UIRenderer::Compose();
  // Fatal on purpose, because both commands are indexed below.
  ASSERT_EQ(commands.size(), 2u);
  const float s = 1000.0f / 1920.0f;
  const DrawCommand& sprite = commands[0];
  EXPECT_EQ(sprite.texture, texture);
  EXPECT_EQ(sprite.textureVersion, texture->version());
  EXPECT_EQ(sprite.corners[0].uv, Vector2(0.25f, 0.25f)) << "rect rows count from the top, uv from the bottom";
  EXPECT_EQ(sprite.corners[2].uv, Vector2(0.75f, 0.75f));
  EXPECT_NEAR(sprite.corners[0].position.x, 500 - 200 * s, 1e-3);
  EXPECT_NEAR(sprite.corners[0].position.y, 500 - 100 * s, 1e-3) << "2:1 sprite fitted into a square";
  EXPECT_NEAR(sprite.corners[2].position.y, 500 + 100 * s, 1e-3);
  EXPECT_EQ(commands[1].corners[0].uv, Vector2(0.5f, 0));
  EXPECT_EQ(commands[1].corners[2].uv, Vector2(1, 1));
  ASSERT_TRUE(sprite.clip.has_value());
  EXPECT_NEAR(sprite.clip->y, 218.75f, 1e-3) << "drawing stays inside the letterboxed canvas";
  EXPECT_NEAR(sprite.clip->height, 562.5f, 1e-3);
}

TEST(UIRenderer, GraphicsPresentsOnlyWhenTheComposedFrameChanged) {
  // The canvas scale is 320 / 1920 = 1/6, so the box covers 50 x 50 pixels, x 135 to 185 and y 65
  // to 115.
  UiWorld world(320, 180);
  auto& canvas = world.MakeCanvas();
  auto& image = world.MakeImage("box", canvas, {.size = {300, 300}});
  auto& text = world.MakeRect("label", canvas, {.size = {600, 100}}).AddComponent<Text>();
  text.SetText("EP.14 토빅");
  text.SetFontSize(60);
  EXPECT_TRUE(UIRenderer::Render(*world.graphics));
  EXPECT_FALSE(UIRenderer::Render(*world.graphics)) << "an unchanged UI composes an equal list";
  image.SetColor({0, 1, 0, 1});
  EXPECT_TRUE(UIRenderer::Render(*world.graphics));

  // Installed as the runtime's render step it runs every frame.
  UIRenderer::InstallRenderStep(world.runtime, *world.graphics);
  // The last Render already showed the current state, so the text has to change for the installed
  // step to have a new frame to present.
  text.SetText("EP.15 토빅");
  world.Frame({});
  auto frame = world.graphics->ReadPixels();
  ASSERT_NE(frame, nullptr);
  // Row 70 is inside the box but above the label, whose 100 units cover only about rows 82 to 98,
  // so no glyph can disturb the pure green.
  EXPECT_EQ(frame->GetPixel(160, 70), (Color32{0, 255, 0, 255})) << "the step drew the frame";
}

// --- Golden screenshot ---------------------------------------------------------------------

std::filesystem::path GoldenFile() {
  // Built from the path the compiler saw, so the golden is read and updated in the source tree.
  // The sources must still be at that path when the test runs.
  return std::filesystem::path(__FILE__).parent_path() / "golden" / "ui_canvas_640x400.png";
}

std::shared_ptr<Texture> Quadrants() {
  auto texture = Texture::Create(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Row 0 is the top of the texture: red top left, green top right, blue bottom left, yellow
      // bottom right. Four distinct colours make a flipped or wrongly cropped sprite visible.
      bool right = x >= 32, bottom = y >= 32;
      Color32 c = !right && !bottom ? Color32{220, 40, 40, 255}
                  : right && !bottom ? Color32{40, 200, 60, 255}
                  : !right           ? Color32{40, 80, 220, 255}
                                     : Color32{240, 210, 40, 255};
      texture->SetPixel(x, y, c);
    }
  }
  return texture;
}

std::shared_ptr<Texture> Gradient() {
  auto texture = Texture::Create(128, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // With 128 columns and rows the values stay in a byte: x * 2 reaches 254 and 255 - y * 2
      // falls to 1. A larger texture would wrap.
      texture->SetPixel(x, y, Color32{static_cast<uint8_t>(x * 2), static_cast<uint8_t>(255 - y * 2), 128, 255});
    }
  }
  return texture;
}

// A canvas of a few images, a raw image and a text, letterboxed in a 640 x 400 window.
void BuildGoldenScene(UiWorld& world) {
  auto& canvas = world.MakeCanvas();
  Layout overshoot = kStretch;
  // The extra 200 units are 100 on each side, about 33 pixels at scale 1/3. That is more than the
  // 20-pixel bars, so without the clip the background would cover them completely.
  overshoot.size = {200, 200};  // larger than the canvas: the letterbox clip must cut it
  world.MakeImage("background", canvas, overshoot, Color(0.10f, 0.15f, 0.30f));
  auto quadrants = Quadrants();
  auto& whole = world.MakeImage("whole", canvas, {.size = {400, 400}, .position = {-620, 180}});
  whole.SetSprite(Sprite::Create(quadrants, Rect(0, 0, 64, 64), {0.5f, 0.5f}));
  auto& corner = world.MakeImage("topRightQuadrant", canvas, {.size = {300, 300}, .position = {-150, 180}});
  // Sprite rows count from the top, so this cuts out the green block.
  corner.SetSprite(Sprite::Create(quadrants, Rect(32, 0, 32, 32), {0.5f, 0.5f}));
  auto& raw = world.MakeRect("raw", canvas, {.size = {500, 400}, .position = {420, 180}}).AddComponent<RawImage>();
  raw.SetTexture(Gradient());
  raw.SetUvRect(Rect(0.5f, 0, 0.5f, 1));
  auto& turned = world.MakeImage("turned", canvas, {.size = {500, 80}, .position = {0, -200}}, Color(1, 0.55f, 0.1f));
  turned.rectTransform().SetLocalEulerAngles({0, 0, 20});
  // Half transparent and drawn after "turned", whose right end it overlaps, so the picture also
  // covers blending over two different colours.
  world.MakeImage("veil", canvas, {.size = {300, 300}, .position = {250, -200}}, Color(1, 1, 1, 0.5f));
  // Stretched across the canvas and anchored to its bottom edge: zero width here means the full
  // 1920 units, starting 20 units above the bottom.
  auto& text = world.MakeRect("title", canvas, {.anchorMin = {0, 0}, .anchorMax = {1, 0}, .pivot = {0.5f, 0},
                                                .size = {0, 160}, .position = {0, 20}})
                   .AddComponent<Text>();
  text.SetText("Tovik Moor 토빅 무어 EP.14");
  text.SetFontSize(84);
  text.SetAlignment(TextAnchor::MiddleCenter);
  text.SetColor(Color(1, 1, 0.9f));
}

std::shared_ptr<Texture> ReadPng(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. A file that
  // cannot be opened leaves the vector empty, which ends in the same null as an undecodable one.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto texture = Texture::Create(1, 1);
  if (bytes.empty() || !texture->LoadImage(bytes)) {
    return nullptr;
  }
  return texture;
}

TEST(UIRenderer, GoldenScreenshotMatchesWithinASmallTolerance) {
  UiWorld world(640, 400);
  BuildGoldenScene(world);
  ASSERT_TRUE(UIRenderer::Render(*world.graphics, Color(0.2f, 0.2f, 0.2f)));

  // Being set is what counts, whatever the value. The run then ends as skipped, not passed, since
  // nothing was compared.
  if (std::getenv("TOVIK_UPDATE_GOLDEN")) {
    ASSERT_TRUE(world.graphics->SaveScreenshot(GoldenFile()));
    GTEST_SKIP() << "golden written to " << GoldenFile() << "; look at it before committing";
  }
  auto golden = ReadPng(GoldenFile());
  ASSERT_NE(golden, nullptr) << "missing " << GoldenFile() << " (TOVIK_UPDATE_GOLDEN=1 writes it)";
  auto frame = world.graphics->ReadPixels();
  ASSERT_NE(frame, nullptr);
  // The sizes must match before the loop, which reads the golden at the frame's coordinates.
  ASSERT_EQ(frame->width(), golden->width());
  ASSERT_EQ(frame->height(), golden->height());

  constexpr int kTolerance = 3;  // per channel, 0..255
  int differing = 0;
  for (int y = 0; y < frame->height(); ++y) {
    for (int x = 0; x < frame->width(); ++x) {
      Color32 a = frame->GetPixel(x, y), b = golden->GetPixel(x, y);
      // A pixel counts once however many channels are off: 100 against 103 passes, 100 against 104
      // counts. No differing pixel is allowed at all.
      differing += (std::abs(a.r - b.r) > kTolerance || std::abs(a.g - b.g) > kTolerance ||
                    std::abs(a.b - b.b) > kTolerance || std::abs(a.a - b.a) > kTolerance)
                       ? 1
                       : 0;
    }
  }
  if (differing > 0) {
    // Saved outside the source tree so that a failing run leaves the golden alone. The failure is
    // not fatal, and the checks of the bars still run.
    auto actual = std::filesystem::temp_directory_path() / "ui_canvas_640x400.actual.png";
    world.graphics->SaveScreenshot(actual);
    ADD_FAILURE() << differing << " pixels differ from " << GoldenFile() << "; this render: " << actual;
  }
  // The letterbox bars (20 pixels above and below the 640 x 360 canvas) show the clear colour.
  EXPECT_EQ(frame->GetPixel(320, 5), (Color32{51, 51, 51, 255}));
  EXPECT_EQ(frame->GetPixel(320, 395), (Color32{51, 51, 51, 255}));
}

// Art that a tap shows, prepared while hidden: the render step puts it on the device before any
// frame draws it, then draws it as usual once it is shown.
TEST(UIRendererPrepare, HiddenArtIsOnTheDeviceBeforeItsFirstFrame) {
  UiWorld world(320, 180);
  auto& canvas = world.MakeCanvas();
  world.MakeImage("backdrop", canvas, kStretch, Color(0.1f, 0.1f, 0.1f));  // a fill: no texture
  auto& controls = world.MakeRect("controls", canvas, {.size = {640, 640}});
  auto& art = world.MakeImage("art", controls, {.size = {640, 640}});
  art.SetSprite(Sprite::Create(Quadrants(), Rect(0, 0, 64, 64), {0.5f, 0.5f}));
  // Hidden before the first frame, so the art cannot have been uploaded by being drawn.
  controls.SetActive(false);
  UIRenderer::InstallRenderStep(world.runtime, *world.graphics);
  world.Frame({});
  ASSERT_NE(world.graphics->ReadPixels(), nullptr);
  // The baseline: the backdrop has no texture and the hidden art was skipped, so the later count
  // of 1 can only come from Prepare.
  ASSERT_EQ(world.graphics->cachedTextureCount(), 0u);

  UIRenderer::Prepare(controls);
  world.Frame({});
  EXPECT_EQ(world.graphics->cachedTextureCount(), 1u) << "uploaded in the render step, not drawn";
  auto frame = world.graphics->ReadPixels();
  ASSERT_NE(frame, nullptr);
  // The backdrop's 0.1 * 255 = 25.5 rounds to 26.
  EXPECT_EQ(frame->GetPixel(160, 90), (Color32{26, 26, 26, 255})) << "still hidden";

  controls.SetActive(true);
  world.Frame({});
  frame = world.graphics->ReadPixels();
  ASSERT_NE(frame, nullptr);
  // The quadrants' first rows' left half (red) left of the centre, the last rows' (blue) across.
  EXPECT_EQ(frame->GetPixel(130, 60), (Color32{220, 40, 40, 255}));
  // The art is 640 / 6, about 107 pixels square, round (160, 90). It spans x 107 to 213 and y 37
  // to 143, so both points lie well inside its left quadrants.
  EXPECT_EQ(frame->GetPixel(130, 120), (Color32{40, 80, 220, 255}));
  // Still one entry: drawing used the copy that was prepared.
  EXPECT_EQ(world.graphics->cachedTextureCount(), 1u);
}

}  // namespace
