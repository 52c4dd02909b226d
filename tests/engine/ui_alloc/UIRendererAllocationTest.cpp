// The UI composer's frames allocate nothing once its lists have grown: the draw list, the canvas
// list and the frame handed to Graphics keep their storage from frame to frame. The executable
// replaces the global operator new to count allocations made on the test's thread while a
// frame runs (a folder of its own, so no other test runs with the replacement).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/render/Sprite.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UIRenderer.h"
#include "engine/ui/UiFixture.h"

namespace {

thread_local bool counting = false;
thread_local long allocations = 0;

void* Allocate(std::size_t size) {
  if (counting) {
    ++allocations;
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}

// Allocations made on this thread while `frame` runs.
template <class F>
long AllocationsIn(F&& frame) {
  allocations = 0;
  counting = true;
  frame();
  counting = false;
  return allocations;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace engine;
using ui_test::UiWorld;

TEST(UIRendererAllocations, SteadyFramesAllocateNothingWhetherTheyChangeOrNot) {
  UiWorld world(640, 360);
  auto& back = world.MakeCanvas("back", 0);
  auto& front = world.MakeCanvas("front", 1);  // two canvases: the sort runs
  auto texture = Texture::Create(32, 32);
  for (int i = 0; i < 12; ++i) {
    auto& image = world.MakeImage("card" + std::to_string(i), i % 2 ? front : back,
                                  {.size = {40, 40}, .position = {i * 45.0f - 270, 0}});
    image.SetSprite(Sprite::Create(texture, Rect(0, 0, 32, 32), {0.5f, 0.5f}));
  }
  auto& raw = world.MakeRect("raw", front, {.size = {100, 60}}).AddComponent<RawImage>();
  raw.SetTexture(texture);
  Image& blinking = world.MakeImage("blink", front, {.size = {20, 20}}, Color(1, 0, 0));
  Graphics& graphics = *world.graphics;

  // The first frames grow the lists (two buffers trade places with Graphics' last frame).
  for (int i = 0; i < 3; ++i) {
    blinking.SetColor(i % 2 ? Color(0, 0, 1) : Color(1, 0, 0));
    ASSERT_TRUE(UIRenderer::Render(graphics));
  }
  for (int frame = 0; frame < 6; ++frame) {
    Color colour = frame % 2 ? Color(1, 0, 0) : Color(0, 0, 1);
    blinking.SetColor(colour);
    bool drew = false;
    EXPECT_EQ(AllocationsIn([&] { drew = UIRenderer::Render(graphics); }), 0) << "changed frame " << frame;
    EXPECT_TRUE(drew) << "the blink is a new frame";
    EXPECT_EQ(AllocationsIn([&] { drew = UIRenderer::Render(graphics); }), 0) << "unchanged frame " << frame;
    EXPECT_FALSE(drew) << "nothing changed";
  }

  // The reused lists still carry the frame: the last colour is what a read of the frame shows.
  auto pixels = graphics.ReadPixels();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->GetPixel(320, 180), (Color32{255, 0, 0, 255}));
}

}  // namespace
