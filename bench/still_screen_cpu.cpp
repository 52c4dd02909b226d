// CPU cost of a still screen: the runtime's real clock loop at 60 frames per second with a
// Graphics showing the same frame of some quads. Submit() finds the frame unchanged and draws
// nothing, and the loop sleeps until the next frame, so the process should use well under 1 %
// of one core. For reference the same loop then runs with a frame that changes every frame
// (every frame drawn and presented). The first second, which draws the frame once, is reported
// apart. A headless frame is drawn when it is read, so there each new frame is read back to draw
// it. Headless by default; a window when DISPLAY is set (e.g. under xvfb-run). Prints figures;
// asserts nothing.
//
//   bench_still_screen_cpu [seconds] [auto|gpu|software|headless]

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Graphics.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::shared_ptr<Texture> Checkerboard(int size, Color32 a, Color32 b) {
  auto texture = Texture::Create(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      texture->SetPixel(x, y, ((x / 16 + y / 16) % 2) ? a : b);
    }
  }
  return texture;
}

DrawCommand Quad(Vector2 center, Vector2 size, float degrees, Color color, std::shared_ptr<const Texture> texture) {
  DrawCommand command;
  command.textureVersion = texture ? texture->version() : 0;
  command.texture = std::move(texture);
  float radians = degrees * 3.14159265f / 180.0f, c = std::cos(radians), s = std::sin(radians);
  Vector2 half = size * 0.5f;
  Vector2 local[4] = {{-half.x, -half.y}, {-half.x, half.y}, {half.x, half.y}, {half.x, -half.y}};
  Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    command.corners[i] = {
        {center.x + local[i].x * c - local[i].y * s, center.y + local[i].x * s + local[i].y * c}, color, uv[i]};
  }
  return command;
}

// A screen-sized still frame: a background, a row of textured tiles, a turned card, a tinted
// translucent panel.
std::vector<DrawCommand> StillFrame(int width, int height, const std::vector<std::shared_ptr<Texture>>& textures) {
  float w = float(width), h = float(height);
  std::vector<DrawCommand> commands{Quad({w / 2, h / 2}, {w, h}, 0, {0.15f, 0.2f, 0.3f, 1}, nullptr)};
  for (int i = 0; i < 6; ++i) {
    commands.push_back(Quad({w * (i + 1) / 7, h * 0.7f}, {w / 9, w / 9}, 0, Color::White(), textures[i % 2]));
  }
  commands.push_back(Quad({w / 2, h * 0.35f}, {w / 4, h / 4}, 12, Color::White(), textures[0]));
  commands.push_back(Quad({w / 2, h * 0.1f}, {w * 0.8f, h * 0.12f}, 0, {1, 0.8f, 0.4f, 0.6f}, nullptr));
  return commands;
}

struct Run {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long frames = 0;
  long presents = 0;
};

// Runs a runtime's real-clock loop for `seconds`; `changing` makes every frame differ (a new
// clear colour).
Run Measure(Graphics& graphics, double seconds, bool changing, const std::vector<std::shared_ptr<Texture>>& textures) {
  Runtime runtime(Runtime::Options{.targetFps = 60});
  InstallGraphics(runtime, graphics);
  Run run;
  Clock::time_point start = Clock::now();
  double cpuStart = ProcessCpuSeconds();
  runtime.SetRenderStep([&] {
    ++run.frames;
    float shade = changing ? float(run.frames % 2) * 0.1f : 0.0f;
    if (graphics.Submit(StillFrame(graphics.width(), graphics.height(), textures), {shade, shade, shade, 1})) {
      ++run.presents;
      if (graphics.headless()) {
        graphics.ReadPixels();
      }
    }
    if (Clock::now() - start >= std::chrono::duration<double>(seconds)) {
      runtime.Quit(0);
    }
  });
  runtime.Run();
  run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpuSeconds = ProcessCpuSeconds() - cpuStart;
  return run;
}

void Print(const char* label, const Run& run) {
  std::printf("%-26s %6.2f s wall  %7.3f s CPU  %6.2f %% of one core  %5ld frames (%.1f/s)  %5ld presents\n", label,
              run.wallSeconds, run.cpuSeconds, 100.0 * run.cpuSeconds / run.wallSeconds, run.frames,
              double(run.frames) / run.wallSeconds, run.presents);
}

GraphicsBackend ParseBackend(const std::string& name) {
  if (name == "gpu") return GraphicsBackend::Gpu;
  if (name == "software") return GraphicsBackend::Software;
  if (name == "headless") return GraphicsBackend::Headless;
  return GraphicsBackend::Auto;
}

const char* BackendName(GraphicsBackend backend) {
  switch (backend) {
    case GraphicsBackend::Gpu: return "gpu";
    case GraphicsBackend::Software: return "software";
    case GraphicsBackend::Headless: return "headless";
    default: return "auto";
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (!(seconds > 0)) {
    std::fprintf(stderr, "usage: %s [seconds > 0] [auto|gpu|software|headless]\n", argv[0]);
    return 2;
  }
  GraphicsBackend requested = ParseBackend(argc > 2 ? argv[2] : "auto");
  auto graphics = Graphics::Create({.title = "still screen", .width = 1280, .height = 720, .backend = requested});
  std::vector<std::shared_ptr<Texture>> textures{Checkerboard(256, {230, 80, 60, 255}, {250, 230, 200, 255}),
                                                 Checkerboard(256, {40, 120, 220, 255}, {255, 255, 255, 160})};

  std::printf("still screen at 60 fps, %s backend, %d x %d drawable\n", BackendName(graphics->backend()),
              graphics->width(), graphics->height());
  // The first second draws the frame once and touches the window's memory for the first time.
  Run first = Measure(*graphics, 1.0, false, textures);
  Print("first second (one draw)", first);
  Run still = Measure(*graphics, seconds, false, textures);
  Print("still frame", still);
  Run changing = Measure(*graphics, std::min(seconds, 3.0), true, textures);
  Print("reference: every frame new", changing);
  double stillShare = still.cpuSeconds / still.wallSeconds;
  double changingShare = changing.cpuSeconds / changing.wallSeconds;
  std::printf("still / redrawn CPU ratio: %.3f  (target: still screen below 1 %% of one core)\n",
              changingShare > 0 ? stillShare / changingShare : 0.0);
  graphics.reset();
  return 0;
}
