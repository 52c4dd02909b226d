// The window's icon file comes from the install's folder, which a user can point elsewhere: what
// sits at that path may be anything, and none of it may hold up or break the window's opening.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/render/WindowIcon.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

class WindowIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      GTEST_SKIP() << "no video: " << SDL_GetError();
    }
    window.reset(SDL_CreateWindow("icon test", 0, 0, 64, 64, SDL_WINDOW_HIDDEN));
    if (!window) {
      GTEST_SKIP() << "no window: " << SDL_GetError();
    }
  }
  void TearDown() override {
    window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  std::unique_ptr<SDL_Window, decltype(&SDL_DestroyWindow)> window{nullptr, SDL_DestroyWindow};
  testing_support::TempDir dir;
};

TEST_F(WindowIconTest, APngIsSet) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 40, 255));
  const auto png = dir / "icon.png";
  ASSERT_EQ(IMG_SavePNG(surface, png.c_str()), 0) << SDL_GetError();
  SDL_FreeSurface(surface);

  auto set = SetWindowIcon(window.get(), png);
  EXPECT_TRUE(set) << set.error();
}

TEST_F(WindowIconTest, AnythingElseAtThePathFailsAtOnceNamingIt) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"missing", [](const auto&) {}, "cannot open"},
      // No process writes this FIFO: a blocking open would wait for one forever.
      {"fifo", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "is not a regular file"},
      {"folder", [](const auto& path) { std::filesystem::create_directory(path); }, "is not a regular file"},
      // 8 GiB that take no disk: refused by its size before a byte is read.
      {"sparse",
       [](const auto& path) {
         std::ofstream{path};
         std::filesystem::resize_file(path, uint64_t(8) << 30);
       },
       "is over 4 MiB"},
      {"text", [](const auto& path) { std::ofstream{path} << "not a picture\n"; }, "window icon "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / c.name;
    c.make(path);
    auto set = SetWindowIcon(window.get(), path);
    ASSERT_FALSE(set);
    EXPECT_NE(set.error().find(c.says), std::string::npos) << set.error();
    EXPECT_NE(set.error().find(path.string()), std::string::npos) << set.error();
  }
}

}  // namespace
