#pragma once
// WindowBackend: an SDL window with one of two renderers.
//  - gpu: SDL's accelerated renderer (vsync when asked), refused when the GL driver turns out
//    to be a CPU emulation (llvmpipe, softpipe, swrast), so that the caller takes the software
//    path instead, unless SDL_RENDER_DRIVER names that driver. Its texture cache streams video
//    pictures as YUV planes when the renderer takes IYUV textures. Frames are drawn into a
//    canvas, a render-target texture of the drawable's size that keeps its pixels from one
//    frame to the next (a swap chain's back buffers do not), so a frame redraws only what
//    changed, scissored to it; presenting copies the whole canvas to the back buffer. The
//    canvas is made again at a new drawable size and after SDL_RENDER_TARGETS_RESET (the frame
//    after is a full redraw). A frame that changes most of the window (a playing picture that
//    fills most of it) is drawn in full straight into the back buffer, which saves the copy, and
//    leaves the canvas stale: the next frame drawn into it is drawn in full. Where render
//    targets cannot be made, every frame is drawn in full straight into the back buffer;
//  - software: SDL's software renderer drawing into the window surface, presented with
//    SDL_UpdateWindowSurface. Framebuffer acceleration is turned off first, so the surface goes
//    to the display through X shared memory instead of an emulated GL texture. The renderer
//    belongs to the window: after a resize it draws into the window's new surface and keeps
//    its textures (the first frame on the new surface is drawn in full). Its
//    texture cache streams video pictures in the surface's pixel format (see TextureStream).
// The window is made hidden and shown once its renderer works. Internal to the render layer.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"
#include "engine/render/SdlSubsystem.h"

namespace engine {

class WindowBackend final : public RenderBackend {
 public:
  // A window with the gpu (`gpu` true) or the software renderer, or why there is none.
  static Result<std::unique_ptr<WindowBackend>> Create(const Graphics::Options& options, bool gpu);
  ~WindowBackend() override;

  GraphicsBackend kind() const override { return _gpu ? GraphicsBackend::Gpu : GraphicsBackend::Software; }
  int drawableWidth() const override;
  int drawableHeight() const override;
  int windowWidth() const override;
  int windowHeight() const override;
  Target PrepareFrame() override;
  bool Present() override;
  bool PresentRegions(std::span<const SDL_Rect> regions) override;
  bool redrawsDamage() const override { return !_gpu || _canvas; }
  bool copiesFrame() const override { return _gpu && _canvas; }
  Target Straight() override;
  void DrewInFull() override;
  bool keepsPresentedFrame() const override { return !_gpu || (_canvas && !_canvasStale); }
  size_t cachedTextures() const override { return _textures ? _textures->size() : 0; }
  void SetFullscreen(bool fullscreen) override;
  bool fullscreen() const override;
  void SetTitle(const std::string& title) override;
  void OnWindowEvent(const SDL_WindowEvent& event) override;
  void OnDeviceReset() override;
  void OnTargetsReset() override;

 private:
  explicit WindowBackend(bool gpu) : _gpu(gpu) {}
  Result<void> MakeWindow(const Graphics::Options& options);
  Result<void> MakeRenderer();
  Result<void> MakeGpuRenderer();
  Result<void> MakeSoftwareRenderer();
  uint32_t SoftwareStreamFormat() const;
  bool TakesIyuv() const;
  void DestroyRenderer();
  // gpu: makes the canvas the renderer's target, made first when missing or not of `size`;
  // true when it was made now (it holds no frame yet). Without one, the back buffer is the
  // target.
  bool PrepareCanvas(SDL_Point size);
  void DestroyCanvas();
  bool SurfaceIsCurrent() const;
  // The drawable now: the renderer's output (gpu) or the window's pixel size.
  SDL_Point CurrentDrawable() const;

  bool _gpu;
  bool _vsync = true;
  std::unique_ptr<SdlSubsystem> _video;
  SDL_Window* _window = nullptr;
  SDL_Renderer* _renderer = nullptr;
  SDL_Surface* _surface = nullptr;  // software: the window surface drawn into (owned by SDL)
  bool _surfaceStale = false;       // software: the window surface was invalidated
  bool _remakeLogged = false;       // one log line while a renderer cannot be remade
  SDL_Point _windowedSize{0, 0};    // screen units, before going full screen
  SDL_Point _windowedPlace{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED};  // its top left, likewise
  std::string _gpuName;             // SDL driver and GL renderer, for the log
  SDL_Texture* _canvas = nullptr;   // gpu: what frames are drawn into, owned by _renderer
  SDL_Point _canvasSize{0, 0};      // its size, pixels
  SDL_Point _canvasRefused{0, 0};   // gpu: a size the device refused a canvas of (logged once)
  bool _straight = false;           // gpu: this frame is drawn into the back buffer (Straight)
  bool _canvasStale = false;        // gpu: the canvas holds no frame (made, or a frame went Straight)
  std::unique_ptr<TextureCache> _textures;
};

}  // namespace engine
