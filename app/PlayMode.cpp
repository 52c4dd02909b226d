#include "app/PlayMode.h"
#include "app/QuitSignals.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/media/VideoPlayer.h"
#include "engine/media/VideoTexture.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIRenderer.h"
#include "video/SRAWContainer.h"
#include "video/SRAWManager.h"
#include "video/VideoPlayerManager.h"

namespace app {

namespace {

using engine::Log;
using UXManager::SRAWContentsType;
using UXManager::SRAWManager;
using UXManager::VideoPlayerManager;

// Taken while the program starts up; the fallback when the kernel's start time cannot be read.
const std::chrono::steady_clock::time_point kStartupFallback = std::chrono::steady_clock::now();

// Milliseconds since boot (CLOCK_BOOTTIME), the clock the kernel's process start time uses.
double BootMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Milliseconds since this process started, from its start time in /proc/self/stat (clock ticks
// since boot, field 22), else since static initialisation.
double MillisecondsSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = stat.rfind(')');  // the command name in field 2 may hold spaces
  long ticks = sysconf(_SC_CLK_TCK);
  if (close != std::string::npos && ticks > 0) {
    std::istringstream fields(stat.substr(close + 2));  // from field 3 on
    std::string field;
    for (int index = 3; index < 22 && fields >> field; ++index) {
    }
    unsigned long long startTicks = 0;
    if (fields >> startTicks) {
      return BootMilliseconds() - double(startTicks) * 1000.0 / double(ticks);
    }
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStartupFallback).count();
}

// A local path made absolute (a relative one would not form a file URL); URLs as given.
std::string ContentsPath(const std::string& path) {
  if (path.starts_with("http") || path.starts_with("file://")) {
    return path;
  }
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

// The scene: a canvas with one raw image stretched over it, and the contents player's container.
engine::RawImage& BuildScene() {
  engine::SceneObject& canvas = engine::SceneObject::Create("Canvas");
  canvas.AddComponent<engine::Canvas>();
  engine::SceneObject& picture = engine::SceneObject::Create("Contents");
  picture.transform().SetParent(&canvas.transform(), false);
  auto& rect = picture.AddComponent<engine::RectTransform>();
  rect.SetAnchorMin({0, 0});
  rect.SetAnchorMax({1, 1});
  rect.SetOffsetMin({0, 0});
  rect.SetOffsetMax({0, 0});
  auto& rawImage = picture.AddComponent<engine::RawImage>();
  rawImage.SetColor(engine::Color::Black());
  engine::BuildScope scope;  // the container's fields are set before its Awake
  auto& container = canvas.AddComponent<UXManager::SRAWContainer>();
  container._rawImage = rawImage;
  return rawImage;
}

// Quits with 1 when the video fails after it was prepared (before that the loaded callback
// reports it).
class FailureWatch : public VideoPlayerManager::Observer {
 public:
  explicit FailureWatch(engine::Runtime& runtime) : _runtime(runtime) {}
  void VideoPlayerPrepare() override {}
  void VideoPlayerPlay() override {}
  void VideoPlayerDone() override {}
  void VideoPlayerPause(bool) override {}
  void VideoPlayerStop() override {}
  void VideoPlayerError(const std::string&) override { _runtime.Quit(1); }

 private:
  engine::Runtime& _runtime;
};

// What the render step watches: the first frame on screen, and the draw size of the video.
struct PlayScreen {
  engine::Graphics& graphics;
  engine::Ref<engine::RawImage> rawImage;
  bool exitAtEnd = false;
  bool image = false;        // the contents turned out to be a still image
  double firstFrameMs = -1;  // since process start

  void Render(engine::Runtime& runtime) {
    RequestDrawSize();
    engine::UIRenderer::Render(graphics);
    engine::RawImage* picture = rawImage.get();
    if (firstFrameMs < 0 && picture && picture->texture() && picture->isActiveAndEnabled()) {
      firstFrameMs = MillisecondsSinceProcessStart();
      if (image && exitAtEnd) {
        runtime.Quit(0);
      }
    }
  }

  // The video is converted straight to the size it is drawn at, never at full size first.
  void RequestDrawSize() {
    engine::RawImage* picture = rawImage.get();
    if (!picture || !VideoPlayerManager::CheckInstance()) {
      return;
    }
    auto* player = VideoPlayerManager::Instance()->GetComponent<engine::VideoPlayer>();
    std::shared_ptr<engine::VideoTexture> texture = player ? player->videoTexture() : nullptr;
    if (!texture || picture->texture() != texture) {
      return;
    }
    auto corners = picture->rectTransform().GetWorldCorners();
    int width = int(std::lround(std::abs(corners[2].x - corners[0].x)));
    int height = int(std::lround(std::abs(corners[2].y - corners[0].y)));
    if (width != texture->requestedWidth() || height != texture->requestedHeight()) {
      texture->RequestDrawSize(width, height);
    }
  }
};

void PrintSummary(const PlayScreen& screen) {
  uint64_t shown = 0;
  uint64_t dropped = 0;
  if (VideoPlayerManager::CheckInstance()) {
    if (auto* player = VideoPlayerManager::Instance()->GetComponent<engine::VideoPlayer>()) {
      shown = player->presentedFrames();
      dropped = player->droppedFrames();
    }
  }
  long long firstFrame = screen.firstFrameMs < 0 ? -1 : std::llround(screen.firstFrameMs);
  std::cout << "play: shown=" << shown << " dropped=" << dropped << " first_frame_ms=" << firstFrame << std::endl;
}

}  // namespace

int RunPlayMode(const PlayOptions& options) {
  const std::string path = ContentsPath(options.path);
  std::error_code error;
  if (!path.starts_with("http") && !path.starts_with("file://") && !std::filesystem::exists(path, error)) {
    // Said at error level, so that the terminal shows why the run ends with exit code 1.
    Log::Error("play: there is no file at " + path);
  }
  engine::Runtime runtime;
  QuitSignals quitSignals(runtime);
  engine::Graphics::Options window;
  window.title = "Tovikmoor - " + options.path;
  window.width = options.width;
  window.height = options.height;
  window.icon = options.icon;
  window.backend = options.headless ? engine::GraphicsBackend::Headless : engine::GraphicsBackend::Auto;
  std::unique_ptr<engine::Graphics> graphics = engine::Graphics::Create(window);
  engine::InstallGraphics(runtime, *graphics);

  PlayScreen screen{*graphics, BuildScene(), options.exitAtEnd};
  runtime.SetRenderStep([&screen, &runtime] { screen.Render(runtime); });
  FailureWatch watch(runtime);
  VideoPlayerManager::Instance()->RegisterObserver(&watch);

  SRAWManager* contents = SRAWManager::Instance();
  auto loaded = [&runtime, &screen, contents](bool success) {
    if (!success) {
      runtime.Quit(1);  // the reason is in the log; this may run on a file worker
      return;
    }
    if (contents->_contentsType == SRAWContentsType::Image) {
      screen.image = true;
      contents->Show();  // an image stays hidden until shown
    }
  };
  auto completed = [&runtime, exitAtEnd = options.exitAtEnd] {
    if (exitAtEnd) {
      runtime.Quit(0);
    }
  };
  contents->PlayContents(path, loaded, completed);
  int code = runtime.Run();

  PrintSummary(screen);
  VideoPlayerManager::Instance()->UnregisterObserver(&watch);
  return code;
}

}  // namespace app
