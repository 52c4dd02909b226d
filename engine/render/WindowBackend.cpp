#include "engine/render/WindowBackend.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/WindowIcon.h"

namespace engine {

namespace {

constexpr unsigned int kGlRenderer = 0x1F01;  // GL_RENDERER, for glGetString

std::string Lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Mesa's CPU rasterisers: "accelerated" in SDL's terms, yet slower than SDL's own software path.
bool IsCpuEmulation(const std::string& glRenderer) {
  std::string name = Lowercase(glRenderer);
  return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
         name.find("swrast") != std::string::npos;
}

// GL_RENDERER of the GL context that SDL's renderer made current; empty without one.
std::string CurrentGlRenderer() {
  if (!SDL_GL_GetCurrentContext()) {
    return {};
  }
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

// The user named this SDL render driver (SDL_RENDER_DRIVER): it is taken even on a CPU
// emulation, which is how the accelerated path can be tried on a machine without a GPU.
bool AskedFor(const std::string& driver) {
  const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return hint && Lowercase(hint) == Lowercase(driver);
}

}  // namespace

Result<std::unique_ptr<WindowBackend>> WindowBackend::Create(const Graphics::Options& options, bool gpu) {
  std::unique_ptr<WindowBackend> backend(new WindowBackend(gpu));
  backend->_vsync = options.vsync;
  auto video = SdlSubsystem::Acquire(SDL_INIT_VIDEO);
  if (!video) {
    return Failure{video.error()};
  }
  backend->_video = std::move(video).value();
  if (!gpu) {
    // Before the first window surface: present through X shared memory, not a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (auto made = backend->MakeWindow(options); !made) {
    return Failure{made.error()};
  }
  if (auto made = backend->MakeRenderer(); !made) {
    return Failure{made.error()};
  }
  SDL_ShowWindow(backend->_window);
  Log::Info(std::string("Graphics: ") + (gpu ? "GPU (" + backend->_gpuName + ")" : "software") + " renderer in a " +
            std::to_string(options.width) + " x " + std::to_string(options.height) + " window (" +
            SDL_GetCurrentVideoDriver() + ")");
  return backend;
}

WindowBackend::~WindowBackend() {
  DestroyRenderer();
  if (_window) {
    SDL_DestroyWindow(_window);
  }
}

Result<void> WindowBackend::MakeWindow(const Graphics::Options& options) {
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.resizable ? SDL_WINDOW_RESIZABLE : 0;
  flags |= options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  _window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, flags);
  if (options.fullscreen) {
    _windowedSize = {options.width, options.height};  // the size it gets when it leaves full screen
  }
  if (!_window) {
    return Failure{std::string("could not open a window: ") + SDL_GetError()};
  }
  if (!options.icon.empty()) {
    if (auto icon = SetWindowIcon(_window, options.icon); !icon) {
      Log::Warning(icon.error());
    }
  }
  return {};
}

Result<void> WindowBackend::MakeRenderer() {
  Result<void> made = _gpu ? MakeGpuRenderer() : MakeSoftwareRenderer();
  if (made) {
    _textures = std::make_unique<TextureCache>(_renderer, _gpu ? 0 : SoftwareStreamFormat(), _gpu && TakesIyuv());
  }
  return made;
}

// Pictures that stream go to the device in the window surface's format when the software
// renderer takes it, so drawing them is a row copy; else in RGBA.
uint32_t WindowBackend::SoftwareStreamFormat() const {
  Uint32 surface = _surface->format->format;
  SDL_RendererInfo info{};
  if (TextureStream::LayoutOf(surface) && SDL_GetRendererInfo(_renderer, &info) == 0) {
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
      if (info.texture_formats[i] == surface) {
        return surface;
      }
    }
  }
  return SDL_PIXELFORMAT_RGBA32;
}

// Video pictures go to the GPU as YUV planes when the renderer converts IYUV textures itself.
bool WindowBackend::TakesIyuv() const {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(_renderer, &info) != 0) {
    return false;
  }
  for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
    if (info.texture_formats[i] == SDL_PIXELFORMAT_IYUV) {
      return true;
    }
  }
  return false;
}

Result<void> WindowBackend::MakeGpuRenderer() {
  Uint32 flags = SDL_RENDERER_ACCELERATED | (_vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  _renderer = SDL_CreateRenderer(_window, -1, flags);
  if (!_renderer) {
    return Failure{std::string("no accelerated renderer: ") + SDL_GetError()};
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(_renderer, &info);
  std::string driver = info.name ? info.name : "?";
  std::string gl = CurrentGlRenderer();
  if (IsCpuEmulation(gl) && !AskedFor(driver)) {
    DestroyRenderer();
    return Failure{"the accelerated renderer " + driver + " runs on " + gl + ", a CPU emulation"};
  }
  _gpuName = driver + (gl.empty() ? "" : " on " + gl);
  _canvasRefused = {0, 0};  // a new device may take what the last one refused
  return {};
}

// SDL's software render driver, by index: SDL_CreateRenderer with index -1 would take the one
// SDL_RENDER_DRIVER names first, whatever the flags ask.
static int SoftwareDriverIndex() {
  for (int i = 0, count = SDL_GetNumRenderDrivers(); i < count; ++i) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::string_view(info.name) == "software") {
      return i;
    }
  }
  return -1;
}

// The software renderer is made for the window, not for one surface of it: when the window's
// surface is made again (a resize, full screen) it draws into the new one and keeps its
// textures, so the frame after a resize only draws again instead of putting every picture on
// the device again (at 1920x1080 that re-upload, with the art decoded again from its file bytes,
// was most of the 45-66 ms of the frame after the switch to full screen).
Result<void> WindowBackend::MakeSoftwareRenderer() {
  int driver = SoftwareDriverIndex();
  if (driver < 0) {
    return Failure{std::string("no software renderer in this SDL")};
  }
  _renderer = SDL_CreateRenderer(_window, driver, SDL_RENDERER_SOFTWARE);
  if (!_renderer) {
    return Failure{std::string("no software renderer: ") + SDL_GetError()};
  }
  _surface = SDL_GetWindowSurface(_window);
  if (!_surface) {
    DestroyRenderer();
    return Failure{std::string("no window surface: ") + SDL_GetError()};
  }
  _surfaceStale = false;
  return {};
}

void WindowBackend::DestroyRenderer() {
  DestroyCanvas();
  _textures.reset();
  if (_renderer) {
    SDL_DestroyRenderer(_renderer);
    _renderer = nullptr;
  }
  _surface = nullptr;
}

bool WindowBackend::SurfaceIsCurrent() const {
  if (_surfaceStale || !_surface) {
    return false;
  }
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(_window, &width, &height);
  return width == _surface->w && height == _surface->h;
}

RenderBackend::Target WindowBackend::PrepareFrame() {
  bool remake = !_renderer;
  if (remake) {
    DestroyRenderer();
    if (auto made = MakeRenderer(); !made) {
      if (!std::exchange(_remakeLogged, true)) {
        Log::Error("Graphics: cannot draw into the window: " + made.error());
      }
      return {};
    }
    _remakeLogged = false;
  }
  if (!_gpu) {
    bool fresh = remake;
    if (!SurfaceIsCurrent()) {
      // SDL makes the window's surface again after a resize; the renderer follows it (it was
      // told by the window's size event), and the new surface holds no frame yet.
      _surface = SDL_GetWindowSurface(_window);
      if (!_surface) {
        if (!std::exchange(_remakeLogged, true)) {
          Log::Error(std::string("Graphics: cannot draw into the window: no window surface: ") + SDL_GetError());
        }
        return {};
      }
      _surfaceStale = false;
      _remakeLogged = false;
      fresh = true;
    }
    return {_renderer, _textures.get(), _surface->w, _surface->h, _surface, fresh};
  }
  SDL_Point size = CurrentDrawable();
  if (PrepareCanvas(size)) {
    _canvasStale = true;  // made now: it holds no frame until one is drawn in full into it
  }
  _straight = false;
  return {_renderer, _textures.get(), size.x, size.y, nullptr, remake || (_canvas && _canvasStale)};
}

RenderBackend::Target WindowBackend::Straight() {
  if (!_gpu || !_canvas) {
    return PrepareFrame();
  }
  SDL_SetRenderTarget(_renderer, nullptr);
  _straight = true;
  return {_renderer, _textures.get(), _canvasSize.x, _canvasSize.y, nullptr, true};
}

bool WindowBackend::PrepareCanvas(SDL_Point size) {
  if (_canvas && (_canvasSize.x != size.x || _canvasSize.y != size.y)) {
    DestroyCanvas();
  }
  bool made = false;
  bool refused = size.x == _canvasRefused.x && size.y == _canvasRefused.y;
  if (!_canvas && !refused && size.x > 0 && size.y > 0) {
    // A renderer without render targets refuses this too.
    _canvas = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, size.x, size.y);
    made = _canvas != nullptr;
    if (_canvas) {
      // Copied to the back buffer pixel for pixel, over what is there.
      SDL_SetTextureBlendMode(_canvas, SDL_BLENDMODE_NONE);
      SDL_SetTextureScaleMode(_canvas, SDL_ScaleModeNearest);
      _canvasSize = size;
    }
  }
  if (_canvas && SDL_SetRenderTarget(_renderer, _canvas) != 0) {
    DestroyCanvas();
    made = false;
  }
  if (!_canvas) {
    if (!refused && size.x > 0 && size.y > 0) {
      _canvasRefused = size;
      Log::Warning("Graphics: no canvas of " + std::to_string(size.x) + " x " + std::to_string(size.y) +
                   " pixels for the GPU renderer (" + SDL_GetError() + "); every frame is drawn in full");
    }
    SDL_SetRenderTarget(_renderer, nullptr);
  }
  return made;
}

void WindowBackend::DestroyCanvas() {
  _straight = false;
  _canvasStale = false;
  if (_canvas) {
    if (_renderer && SDL_GetRenderTarget(_renderer) == _canvas) {
      SDL_SetRenderTarget(_renderer, nullptr);
    }
    SDL_DestroyTexture(_canvas);
    _canvas = nullptr;
  }
}

bool WindowBackend::Present() {
  if (!_renderer) {
    return false;
  }
  if (_gpu) {
    if (_straight) {
      _straight = false;
      _canvasStale = true;
    } else if (_canvas) {
      // One textured copy of the whole frame: the back buffer holds nothing of the last one.
      SDL_SetRenderTarget(_renderer, nullptr);
      SDL_RenderSetClipRect(_renderer, nullptr);
      SDL_RenderCopy(_renderer, _canvas, nullptr, nullptr);
    }
    SDL_RenderPresent(_renderer);
    return true;
  }
  SDL_RenderFlush(_renderer);
  if (SDL_UpdateWindowSurface(_window) != 0) {
    _surfaceStale = true;  // resized since PrepareFrame: the next frame makes a new surface
    return false;
  }
  return true;
}

bool WindowBackend::PresentRegions(std::span<const SDL_Rect> regions) {
  if (_gpu && _canvas && regions.empty()) {
    return true;  // the window shows this frame already
  }
  if (_gpu || !_renderer) {
    return Present();
  }
  SDL_RenderFlush(_renderer);
  if (regions.empty()) {
    return true;
  }
  if (SDL_UpdateWindowSurfaceRects(_window, regions.data(), static_cast<int>(regions.size())) != 0) {
    _surfaceStale = true;
    return false;
  }
  return true;
}

SDL_Point WindowBackend::CurrentDrawable() const {
  SDL_Point size{0, 0};
  if (_gpu && _renderer && (SDL_GetWindowFlags(_window) & SDL_WINDOW_OPENGL)) {
    // The back buffer's size (what SDL's GL renderers give as their output's when drawing into
    // it); SDL_GetRendererOutputSize gives the canvas' while it is the target.
    SDL_GL_GetDrawableSize(_window, &size.x, &size.y);
  } else if (_gpu && _renderer && !SDL_GetRenderTarget(_renderer)) {
    SDL_GetRendererOutputSize(_renderer, &size.x, &size.y);
  } else {
    SDL_GetWindowSizeInPixels(_window, &size.x, &size.y);
  }
  return size;
}

int WindowBackend::drawableWidth() const { return CurrentDrawable().x; }

int WindowBackend::drawableHeight() const { return CurrentDrawable().y; }

int WindowBackend::windowWidth() const {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(_window, &width, &height);
  return width;
}

int WindowBackend::windowHeight() const {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(_window, &width, &height);
  return height;
}

void WindowBackend::SetFullscreen(bool fullscreen) {
  bool wasFullscreen = this->fullscreen();
  if (fullscreen == wasFullscreen) {
    return;
  }
  if (fullscreen) {
    SDL_GetWindowSize(_window, &_windowedSize.x, &_windowedSize.y);
    SDL_GetWindowPosition(_window, &_windowedPlace.x, &_windowedPlace.y);
  }
  if (SDL_SetWindowFullscreen(_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning(std::string("Graphics: could not change full screen: ") + SDL_GetError());
  } else if (!fullscreen && _windowedSize.x > 0) {
    // Without a window manager nobody else gives the window its size and place back.
    SDL_SetWindowSize(_window, _windowedSize.x, _windowedSize.y);
    SDL_SetWindowPosition(_window, _windowedPlace.x, _windowedPlace.y);
  }
  _surfaceStale = true;
}

bool WindowBackend::fullscreen() const { return (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN) != 0; }

void WindowBackend::SetTitle(const std::string& title) { SDL_SetWindowTitle(_window, title.c_str()); }

void WindowBackend::OnWindowEvent(const SDL_WindowEvent& event) {
  if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    _surfaceStale = true;
  }
}

void WindowBackend::OnDeviceReset() {
  if (_gpu) {
    DestroyRenderer();
  }
}

void WindowBackend::OnTargetsReset() { DestroyCanvas(); }

void WindowBackend::DrewInFull() {
  if (!_straight) {
    _canvasStale = false;
  }
}

}  // namespace engine
