// Graphics in a real window, presented through the window surface by SDL's software renderer.
// Runs wherever SDL can open a window: under an X server (xvfb-run) or SDL's dummy video driver
// (which the test runner sets); skipped when no window can be made.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/render/Graphics.h"
#include "tests/support/DrawChecks.h"

using namespace engine;

namespace {

DrawCommand Solid(Rect rect, Color color) {
  DrawCommand command;
  command.corners = {Vertex2D{{rect.xMin(), rect.yMin()}, color, {}}, Vertex2D{{rect.xMin(), rect.yMax()}, color, {}},
                     Vertex2D{{rect.xMax(), rect.yMax()}, color, {}}, Vertex2D{{rect.xMax(), rect.yMin()}, color, {}}};
  return command;
}

class GraphicsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics =
        Graphics::Create({.title = "window test", .width = 320, .height = 240, .backend = GraphicsBackend::Software});
    if (graphics->headless()) {
      GTEST_SKIP() << "no window could be opened here";
    }
  }

  // Pumps events until the drawable has changed from `width` x `height` or a second passes.
  void PumpUntilResized(int width, int height) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while ((graphics->width() == width && graphics->height() == height) && std::chrono::steady_clock::now() < until) {
      graphics->PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    graphics->PumpEvents();
  }

  Runtime runtime{Runtime::Options{.manualClock = true}};
  std::unique_ptr<Graphics> graphics;
};

TEST_F(GraphicsWindowTest, DrawsIntoTheWindowSurfaceAndSurvivesFullScreen) {
  EXPECT_EQ(graphics->backend(), GraphicsBackend::Software);
  EXPECT_EQ(graphics->width(), 320);
  EXPECT_EQ(graphics->height(), 240);
  graphics->SetTitle("renamed");

  auto frame = [](int width, int height) {
    return std::vector<DrawCommand>{Solid({0, 0, 10, 10}, {1, 0, 0, 1}),
                                    Solid({float(width - 10), float(height - 10), 10, 10}, {0, 1, 0, 1})};
  };
  ASSERT_TRUE(graphics->Submit(frame(320, 240), Color::Black()));
  auto pixels = graphics->ReadPixels();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->width(), 320);
  EXPECT_EQ(pixels->GetPixel(5, 234).r, 255);  // bottom left
  EXPECT_EQ(pixels->GetPixel(315, 5).g, 255);  // top right

  graphics->SetFullscreen(true);
  PumpUntilResized(320, 240);
  if (graphics->width() == 320 && graphics->height() == 240) {
    GTEST_SKIP() << "the display did not change the window's size";
  }
  EXPECT_TRUE(graphics->fullscreen());
  int width = graphics->width(), height = graphics->height();
  // The same commands draw again: the window surface was remade at the new size.
  EXPECT_TRUE(graphics->Submit(frame(320, 240), Color::Black()));
  ASSERT_TRUE(graphics->Submit(frame(width, height), Color::Black()));
  pixels = graphics->ReadPixels();
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(pixels->width(), width);
  ASSERT_EQ(pixels->height(), height);
  EXPECT_EQ(pixels->GetPixel(5, height - 6).r, 255);
  EXPECT_EQ(pixels->GetPixel(width - 5, 5).g, 255);
  EXPECT_EQ(Screen::width(), width);

  graphics->SetFullscreen(false);
  PumpUntilResized(width, height);
  EXPECT_FALSE(graphics->fullscreen());
  EXPECT_EQ(graphics->width(), 320);
  EXPECT_TRUE(graphics->Submit(frame(320, 240), Color::Black()));
}

// The window's surface is made again at full screen; the pictures already on the device stay
// there (putting every one up again made the frame after the switch long), and the first frame
// on the new surface is drawn whole, the kept picture included.
TEST_F(GraphicsWindowTest, PicturesOnTheDeviceOutliveTheWindowsNewSurface) {
  auto picture = Texture::Create(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      picture->SetPixel(x, y, {0, 0, 255, 255});
    }
  }
  picture->filterMode = FilterMode::Point;
  picture->Apply(true);
  auto withPicture = [&](int width, int height) {
    return std::vector<DrawCommand>{Solid({0, 0, float(width), float(height)}, {1, 0, 0, 1}),
                                    testing_support::Quad({20, 20, 40, 40}, Color::White(), picture)};
  };
  ASSERT_TRUE(graphics->Submit(withPicture(320, 240), Color::Black()));
  ASSERT_EQ(graphics->cachedTextureCount(), 1u);

  graphics->SetFullscreen(true);
  PumpUntilResized(320, 240);
  if (graphics->width() == 320 && graphics->height() == 240) {
    GTEST_SKIP() << "the display did not change the window's size";
  }
  int width = graphics->width(), height = graphics->height();
  // A frame without the picture, which stays alive: its device copy is still held.
  ASSERT_TRUE(graphics->Submit({Solid({0, 0, float(width), float(height)}, {0, 1, 0, 1})}, Color::Black()));
  EXPECT_EQ(graphics->cachedTextureCount(), 1u) << "the picture was dropped from the device with the old surface";
  auto pixels = graphics->ReadPixels();
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(pixels->width(), width);
  EXPECT_EQ(pixels->GetPixel(width / 2, height / 2), (Color32{0, 255, 0, 255}));

  // The picture over a changed background: drawn from its kept copy, nothing stale around it.
  ASSERT_TRUE(graphics->Submit(withPicture(width, height), Color::Black()));
  pixels = graphics->ReadPixels();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->GetPixel(40, height - 40), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(pixels->GetPixel(width - 5, 5), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(pixels->GetPixel(10, height - 10), (Color32{255, 0, 0, 255}));

  graphics->SetFullscreen(false);
  PumpUntilResized(width, height);
  ASSERT_EQ(graphics->width(), 320);
  ASSERT_TRUE(graphics->Submit(withPicture(320, 240), Color::Black()));
  EXPECT_EQ(graphics->cachedTextureCount(), 1u);
  pixels = graphics->ReadPixels();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->GetPixel(40, 240 - 40), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(pixels->GetPixel(300, 200), (Color32{255, 0, 0, 255}));
}

TEST_F(GraphicsWindowTest, ClosingTheWindowAsksTheRuntimeToQuit) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  graphics->PumpEvents();
  EXPECT_TRUE(runtime.quitRequested());
}

}  // namespace
