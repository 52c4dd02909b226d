#include "engine/render/Graphics.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/CommandDrawer.h"
#include "engine/render/Damage.h"
#include "engine/render/HeadlessBackend.h"
#include "engine/render/SdlInputMapper.h"
#include "engine/render/WindowBackend.h"

namespace engine {

namespace {

constexpr int kDefaultScreenWidth = 1920;  // pixels, without a Graphics
constexpr int kDefaultScreenHeight = 1080;

// Every Graphics alive, newest last; Current() is the newest.
std::vector<Graphics*>& Alive() {
  static std::vector<Graphics*> alive;
  return alive;
}

bool IsAlive(const Graphics* graphics) { return std::ranges::find(Alive(), graphics) != Alive().end(); }

// True when `regions` (which do not overlap) cover more than half of the target's pixels.
bool ChangesMostOf(const std::vector<SDL_Rect>& regions, const RenderBackend::Target& target) {
  long long changed = 0;
  for (const SDL_Rect& region : regions) {
    changed += static_cast<long long>(region.w) * region.h;
  }
  return changed * 2 > static_cast<long long>(target.width) * target.height;
}

// What the drawer paints opaque, for the damage to leave out (Damage::Occluder).
class DrawnOpaque final : public Damage::Occluder {
 public:
  DrawnOpaque(TextureCache& cache, int outputHeight) : _cache(cache), _outputHeight(outputHeight) {}
  SDL_Rect Uncovered(const DrawCommand& command, const SDL_Rect& rect) const override {
    return CommandDrawer::Uncovered(_cache, command, rect, _outputHeight);
  }

 private:
  TextureCache& _cache;
  int _outputHeight;
};

}  // namespace

struct Graphics::Impl {
  std::unique_ptr<RenderBackend> backend;
  CommandDrawer drawer;
  SdlInputMapper input;
  std::vector<DrawCommand> last;  // the last submitted frame
  Color lastClear = Color::Black();
  bool submitted = false;  // a frame was submitted
  bool dirty = true;       // the screen does not show `last` (exposed, resized, failed present)
  bool pending = false;    // `last` is kept but not drawn yet: a backend that draws on read
  uint64_t drawnFrames = 0;  // frames drawn into the target, counted for tests
  bool checkDamage = false;  // every damage-drawn frame is compared with a full redraw
  uint64_t damageFrames = 0;
  uint64_t damageMismatches = 0;
  std::vector<SDL_Rect> regions;  // the frame's damage, kept across frames for its storage
  std::deque<DrawCommand> preparing;              // Prepare's commands not on the device yet
  std::optional<std::pair<int, int>> stream;      // PrepareStream's size, not made yet
  std::vector<std::weak_ptr<const Texture>> held;  // prepared, not drawn by a frame yet

  // Draws `last` into the target: only `regions` of it when given (the target holds the frame
  // before), else all of it.
  bool Compose(const RenderBackend::Target& target, const std::vector<SDL_Rect>* regions = nullptr) {
    if (!target.renderer) {
      return false;
    }
    SweepTextures(*target.textures);
    drawer.SetSurface(target.surface);
    if (regions) {
      drawer.DrawRegions(target.renderer, *target.textures, last, lastClear, target.width, target.height, *regions);
      ++damageFrames;
    } else {
      drawer.Draw(target.renderer, *target.textures, last, lastClear, target.width, target.height);
      backend->DrewInFull();
    }
    ++drawnFrames;
    return true;
  }

  static std::vector<uint8_t> Read(const RenderBackend::Target& target) {
    std::vector<uint8_t> pixels(static_cast<size_t>(target.width) * target.height * Texture::kBytesPerPixel);
    if (SDL_RenderReadPixels(target.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                             target.width * Texture::kBytesPerPixel) != 0) {
      pixels.clear();
    }
    return pixels;
  }

  // The frame just drawn by its damage against `last` drawn in full, which stays in the target.
  void CheckDamage(const RenderBackend::Target& target, const std::vector<SDL_Rect>& regions) {
    std::vector<uint8_t> damaged = Read(target);
    drawer.SetSurface(target.surface);
    drawer.Draw(target.renderer, *target.textures, last, lastClear, target.width, target.height);
    std::vector<uint8_t> full = Read(target);
    if (damaged.empty() || full.size() != damaged.size()) {
      Log::Error(std::string("Graphics: could not read a frame to check its damage: ") + SDL_GetError());
      return;
    }
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < full.size(); i += Texture::kBytesPerPixel) {
      if (std::memcmp(&full[i], &damaged[i], Texture::kBytesPerPixel) != 0 && differing++ == 0) {
        first = i / Texture::kBytesPerPixel;
      }
    }
    if (differing == 0) {
      return;
    }
    ++damageMismatches;
    std::string rects;
    for (const SDL_Rect& r : regions) {
      rects += " " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
               std::to_string(r.h);
    }
    Log::Error("Graphics: a damage-tracked frame differs from a full redraw in " + std::to_string(differing) +
               " pixels, the first at (" + std::to_string(first % size_t(target.width)) + ", " +
               std::to_string(first / size_t(target.width)) + ") from the top left; damage:" + rects);
  }

  // Keeps the frame for a read to draw; device copies of textures the frame dropped go now, as
  // they would when it was drawn.
  void Defer() {
    pending = true;
    dirty = false;
    if (TextureCache* textures = backend->PrepareFrame().textures) {
      SweepTextures(*textures);
    }
  }

  // Device copies of textures gone, or not shown for a while, go; prepared ones stay until a
  // frame draws them.
  void SweepTextures(TextureCache& textures) {
    textures.Sweep();
    for (const DrawCommand& command : last) {
      if (command.texture) {
        textures.MarkShown(*command.texture);
      }
    }
    std::erase_if(held, [&](const std::weak_ptr<const Texture>& weak) {
      std::shared_ptr<const Texture> texture = weak.lock();
      if (!texture) {
        return true;
      }
      textures.MarkShown(*texture);
      return std::ranges::any_of(last, [&](const DrawCommand& command) { return command.texture == texture; });
    });
    textures.ReleaseUnshown();
  }

  void HandleWindowEvent(const SDL_WindowEvent& event) {
    backend->OnWindowEvent(event);
    switch (event.event) {
      case SDL_WINDOWEVENT_CLOSE: RequestQuit(); break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED: dirty = true; break;
      default: break;
    }
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: RequestQuit(); break;
      case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
      case SDL_RENDER_TARGETS_RESET:
        backend->OnTargetsReset();
        dirty = true;
        break;
      case SDL_RENDER_DEVICE_RESET:
        backend->OnDeviceReset();
        dirty = true;
        break;
      default: input.Feed(event, InputGeometry()); break;
    }
  }

  SdlInputMapper::Geometry InputGeometry() const {
    return {backend->windowWidth(), backend->windowHeight(), backend->drawableWidth(), backend->drawableHeight()};
  }

  static void RequestQuit() {
    if (Runtime* runtime = Runtime::TryCurrent()) {
      runtime->Quit(0);
    }
  }
};

namespace {

bool HasDisplay() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// A DRI render node means a GPU driver is there (it may still be a CPU emulation).
bool HasRenderNode() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) {
      return true;
    }
  }
  return false;
}

// SDL_RENDER_DRIVER naming an accelerated driver (opengl, opengles2, ...) asks for it even
// without a render node, e.g. Mesa's CPU emulation under Xvfb.
bool RenderDriverAsked() {
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return driver && *driver && SDL_strcasecmp(driver, "software") != 0;
}

Graphics::Options Sanitised(Graphics::Options options) {
  auto inRange = [](int side) { return side >= 1 && side <= Texture::kMaxSize; };
  if (!inRange(options.width) || !inRange(options.height)) {
    Graphics::Options defaults;
    Log::Error("Graphics: size " + std::to_string(options.width) + " x " + std::to_string(options.height) +
               " is not within 1.." + std::to_string(Texture::kMaxSize) + "; using " + std::to_string(defaults.width) +
               " x " + std::to_string(defaults.height));
    options.width = defaults.width;
    options.height = defaults.height;
  }
  return options;
}

std::unique_ptr<RenderBackend> MakeHeadless(const Graphics::Options& options) {
  auto made = HeadlessBackend::Create(options.width, options.height);
  if (!made) {
    Graphics::Options defaults;
    Log::Error("Graphics: " + made.error() + " (" + std::to_string(options.width) + " x " +
               std::to_string(options.height) + "); trying " + std::to_string(defaults.width) + " x " +
               std::to_string(defaults.height));
    made = HeadlessBackend::Create(defaults.width, defaults.height);
  }
  if (!made) {
    // Not even a small surface: out of memory, or SDL broken. Nothing sensible can go on.
    std::fprintf(stderr, "engine: %s\n", made.error().c_str());
    std::abort();
  }
  return std::move(made).value();
}

std::unique_ptr<RenderBackend> MakeWindowed(const Graphics::Options& options) {
  bool tryGpu =
      options.backend == GraphicsBackend::Gpu ||
      (options.backend == GraphicsBackend::Auto && (HasRenderNode() || RenderDriverAsked()));
  if (tryGpu) {
    auto gpu = WindowBackend::Create(options, true);
    if (gpu) {
      return std::move(gpu).value();
    }
    Log::Write(options.backend == GraphicsBackend::Gpu ? LogLevel::Warning : LogLevel::Info,
               "Graphics: " + gpu.error() + "; using the software renderer");
  }
  auto software = WindowBackend::Create(options, false);
  if (software) {
    return std::move(software).value();
  }
  Log::Warning("Graphics: " + software.error() + "; drawing headless");
  return nullptr;
}

}  // namespace

std::unique_ptr<Graphics> Graphics::Create(const Options& requested) {
  Options options = Sanitised(requested);
  auto impl = std::make_unique<Impl>();
  const char* check = std::getenv("TOVIK_DAMAGE_CHECK");
  impl->checkDamage = options.checkDamage || (check && std::string(check) == "1");
  if (options.backend == GraphicsBackend::Auto && !HasDisplay()) {
    Log::Info("Graphics: no display (DISPLAY and WAYLAND_DISPLAY are unset); drawing headless");
  } else if (options.backend != GraphicsBackend::Headless) {
    impl->backend = MakeWindowed(options);
  }
  if (!impl->backend) {
    impl->backend = MakeHeadless(options);
    impl->backend->SetFullscreen(options.fullscreen);  // remembered, so the app sees what it asked for
  }
  return std::unique_ptr<Graphics>(new Graphics(std::move(impl)));
}

Graphics::Graphics(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) { Alive().push_back(this); }

Graphics::~Graphics() {
  std::erase(Alive(), this);
  _impl->last.clear();
  _impl->backend.reset();
}

Graphics* Graphics::Current() { return Alive().empty() ? nullptr : Alive().back(); }

GraphicsBackend Graphics::backend() const { return _impl->backend->kind(); }
int Graphics::width() const { return _impl->backend->drawableWidth(); }
int Graphics::height() const { return _impl->backend->drawableHeight(); }

void Graphics::SetFullscreen(bool fullscreen) {
  _impl->backend->SetFullscreen(fullscreen);
  _impl->dirty = true;
}

bool Graphics::fullscreen() const { return _impl->backend->fullscreen(); }
void Graphics::SetTitle(const std::string& title) { _impl->backend->SetTitle(title); }
size_t Graphics::cachedTextureCount() const { return _impl->backend->cachedTextures(); }
uint64_t Graphics::drawnFrames() const { return _impl->drawnFrames; }
uint64_t Graphics::damageFrames() const { return _impl->damageFrames; }
uint64_t Graphics::damageMismatches() const { return _impl->damageMismatches; }

bool Graphics::Submit(std::vector<DrawCommand> commands, Color clear) { return SubmitSwapping(commands, clear); }

bool Graphics::SubmitSwapping(std::vector<DrawCommand>& commands, Color clear) {
  Impl& impl = *_impl;
  if (impl.submitted && !impl.dirty && clear == impl.lastClear && commands == impl.last) {
    return false;
  }
  if (impl.backend->drawsOnRead() && !impl.checkDamage) {
    impl.last.swap(commands);
    commands.clear();  // releases textures only the previous frame held, before the sweep
    impl.lastClear = clear;
    impl.submitted = true;
    impl.Defer();
    return true;
  }
  RenderBackend::Target target = impl.backend->PrepareFrame();
  // The target holds `last` as drawn: only what differs from it needs drawing.
  std::vector<SDL_Rect>* regions = nullptr;
  if (target.renderer && impl.backend->redrawsDamage() && impl.submitted && !impl.dirty && !impl.pending &&
      clear == impl.lastClear) {
    // Which tiles of a texture are opaque is known on the software renderer (TextureCache).
    std::optional<DrawnOpaque> opaque;
    if (target.surface) {
      opaque.emplace(*target.textures, target.height);
    }
    Damage::Between(impl.last, commands, target.width, target.height, impl.regions, opaque ? &*opaque : nullptr);
    regions = &impl.regions;
  }
  if (regions && impl.backend->copiesFrame() && ChangesMostOf(*regions, target)) {
    // Redrawing it in the target and copying all of it to the screen would cost more than
    // drawing it all on the screen.
    target = impl.backend->Straight();
    regions = nullptr;
  } else if (target.remade) {
    regions = nullptr;  // a remade target holds no frame to draw over
  }
  impl.last.swap(commands);
  commands.clear();
  impl.lastClear = clear;
  impl.submitted = true;
  impl.pending = false;
  if (!impl.Compose(target, regions)) {
    impl.dirty = true;
    return false;
  }
  if (regions && impl.checkDamage) {
    impl.CheckDamage(target, *regions);
  }
  impl.dirty = !(regions ? impl.backend->PresentRegions(*regions) : impl.backend->Present());
  return true;
}

void Graphics::Prepare(std::vector<DrawCommand> commands) {
  for (DrawCommand& command : commands) {
    if (command.texture) {
      command.texture->DecodeAhead();  // a picture kept as file bytes: ready when its turn comes
      _impl->preparing.push_back(std::move(command));
    }
  }
}

void Graphics::PrepareStream(int width, int height) { _impl->stream.emplace(width, height); }

std::pair<int, int> Graphics::preparedStream() const {
  RenderBackend::Target target = _impl->backend->PrepareFrame();
  if (!target.textures) {
    return {0, 0};
  }
  return {target.textures->reservedStreamWidth(), target.textures->reservedStreamHeight()};
}

bool Graphics::PrepareNext() {
  Impl& impl = *_impl;
  if (impl.preparing.empty()) {
    if (impl.stream) {
      // A frame of its own: SDL fills the new texture with zeros (7 MB at 1750 x 1002).
      RenderBackend::Target target = impl.backend->PrepareFrame();
      if (target.renderer && target.textures) {
        target.textures->ReserveStream(impl.stream->first, impl.stream->second);
      }
      impl.stream.reset();
    }
    return false;
  }
  if (impl.preparing.front().texture->decodingAhead()) {
    return true;  // a later frame takes its pixels ready rather than waiting for them here
  }
  DrawCommand command = std::move(impl.preparing.front());
  impl.preparing.pop_front();
  RenderBackend::Target target = impl.backend->PrepareFrame();
  if (target.renderer && command.texture.use_count() > 1) {  // not drawn by anyone else any more: skipped
    impl.drawer.Prepare(*target.textures, command, target.height);
    impl.held.push_back(command.texture);
  }
  return !impl.preparing.empty() || impl.stream.has_value();
}

std::shared_ptr<TextureStream> Graphics::StreamAhead(const std::shared_ptr<const Texture>& texture) {
  RenderBackend::Target target = _impl->backend->PrepareFrame();
  return target.renderer && target.textures ? target.textures->StreamAhead(texture) : nullptr;
}

std::shared_ptr<Texture> Graphics::ReadPixels() {
  Impl& impl = *_impl;
  RenderBackend::Target target = impl.backend->PrepareFrame();
  bool shown =
      impl.backend->keepsPresentedFrame() && impl.submitted && !impl.dirty && !impl.pending && !target.remade;
  if (!target.renderer || (!shown && !impl.Compose(target))) {
    Log::Error("Graphics: no frame to read");
    return nullptr;
  }
  impl.pending = false;  // a target that keeps its frame now holds `last`
  std::shared_ptr<Texture> frame = Texture::Create(target.width, target.height);
  if (!frame) {
    return nullptr;
  }
  if (SDL_RenderReadPixels(target.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, frame->rawPixels().data(),
                           target.width * Texture::kBytesPerPixel) != 0) {
    Log::Error(std::string("Graphics: could not read the frame: ") + SDL_GetError());
    return nullptr;
  }
  frame->Apply();
  frame->name = "frame";
  return frame;
}

bool Graphics::SaveScreenshot(const std::filesystem::path& file) {
  std::shared_ptr<Texture> frame = ReadPixels();
  if (!frame) {
    Log::Error("Graphics: no screenshot written to " + file.string());
    return false;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(frame->rawPixels().data(), frame->width(), frame->height(), 32,
                                         frame->width() * Texture::kBytesPerPixel, SDL_PIXELFORMAT_RGBA32);
  bool saved = surface && IMG_SavePNG(surface, file.c_str()) == 0;
  if (!saved) {
    Log::Error("Graphics: could not write the screenshot " + file.string() + ": " + SDL_GetError());
  }
  SDL_FreeSurface(surface);
  return saved;
}

void Graphics::PumpEvents() {
  Input::BeginFrame();
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) {
    _impl->Handle(event);
  }
}

void Graphics::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  Runtime* runtime = Runtime::TryCurrent();
  if (headless()) {
    runtime ? runtime->Events().WaitUntil(deadline) : std::this_thread::sleep_until(deadline);
    return;
  }
  if (runtime && runtime->Events().Pending() > 0) {
    return;
  }
  double remaining = std::chrono::duration<double, std::milli>(deadline - std::chrono::steady_clock::now()).count();
  // SDL waits in whole milliseconds: wait the whole ones for an event, sleep the rest.
  int wholeMs = static_cast<int>(std::min(std::floor(remaining), 3'600'000.0));
  if (wholeMs > 0 && SDL_WaitEventTimeout(nullptr, wholeMs) == 1) {
    return;  // an event is waiting for the next frame
  }
  std::this_thread::sleep_until(deadline);
}

void InstallGraphics(Runtime& runtime, Graphics& graphics) {
  Graphics* installed = &graphics;
  runtime.SetInputStep([installed] {
    if (IsAlive(installed)) {
      installed->PumpEvents();
    }
  });
  if (!graphics.headless()) {
    // Posts from worker threads (and Quit) wake the window system's wait, not only ours.
    static const Uint32 wakeEvent = SDL_RegisterEvents(1);
    runtime.Events().SetWakeHook([] {
      if (wakeEvent != static_cast<Uint32>(-1) && SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event event{};
        event.type = wakeEvent;
        SDL_PushEvent(&event);
      }
    });
  }
  runtime.SetWaitStep([installed, &runtime](Runtime::Clock::time_point deadline) {
    if (IsAlive(installed)) {
      installed->WaitUntil(deadline);
    } else {
      runtime.Events().WaitUntil(deadline);
    }
  });
}

int Screen::width() {
  Graphics* graphics = Graphics::Current();
  return graphics ? graphics->width() : kDefaultScreenWidth;
}

int Screen::height() {
  Graphics* graphics = Graphics::Current();
  return graphics ? graphics->height() : kDefaultScreenHeight;
}

}  // namespace engine
