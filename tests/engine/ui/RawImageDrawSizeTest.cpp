// A raw image tells its texture the size in pixels it is drawn at, sides rounded up to even
// (video pictures follow it).
#include <gtest/gtest.h>

#include "engine/ui/RawImage.h"
#include "engine/ui/UIRenderer.h"
#include "UiFixture.h"

namespace {

class RecordingTexture : public engine::Texture {
 public:
  RecordingTexture() : Texture(4, 4, true) {}
  void RequestDrawSize(int width, int height) override {
    requestedWidth = width;
    requestedHeight = height;
  }
  int requestedWidth = 0;
  int requestedHeight = 0;
};

TEST(RawImageDrawSize, FollowsTheScaledRectangleAndTheUvFraction) {
  struct Case {
    int screenWidth, screenHeight;
    engine::Rect uv;
    engine::Vector2 size;  // canvas units
    int wantWidth, wantHeight;
  } cases[] = {
      {1920, 1080, {0, 0, 1, 1}, {960, 540}, 960, 540},
      {1280, 720, {0, 0, 1, 1}, {960, 540}, 640, 360},      // canvas scale 2/3
      {1920, 1080, {0, 0, 0.5f, 1}, {960, 540}, 1920, 540},  // half the texture across the rectangle
      // Centred, 961 x 541 spans pixels 480..1441 and 270..811; odd sides are asked one larger
      // (libswscale's fast path), and the drawer leaves the extra column and row out.
      {1920, 1080, {0, 0, 1, 1}, {961, 541}, 962, 542},
      // 1751 x 1001 at scale 2/3: 56.33..1223.67 rounds to 56..1224 (1168), 26.33..693.67 to 26..694 (668).
      {1280, 720, {0, 0, 1, 1}, {1751, 1001}, 1168, 668},
  };
  for (const auto& c : cases) {
    ui_test::UiWorld world(c.screenWidth, c.screenHeight);
    auto& canvas = world.MakeCanvas();
    auto& rawImage = world.MakeRect("picture", canvas, {.size = c.size}).AddComponent<engine::RawImage>();
    auto texture = std::make_shared<RecordingTexture>();
    rawImage.SetTexture(texture);
    rawImage.SetUvRect(c.uv);
    world.runtime.Step(0.016);
    engine::UIRenderer::Compose();
    EXPECT_EQ(texture->requestedWidth, c.wantWidth) << c.screenWidth;
    EXPECT_EQ(texture->requestedHeight, c.wantHeight) << c.screenWidth;
  }
}

}  // namespace
