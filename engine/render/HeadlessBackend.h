#pragma once
// HeadlessBackend: SDL's software renderer drawing into an RGBA memory surface of a fixed
// size. Nothing shows the surface, so a frame is drawn into it only when it is read
// (screenshots, tests). No window and no video subsystem; the SDL event queue is started so
// that the event pump works the same (tests push events; SIGINT arrives as a quit request).
// Internal to the render layer.
//
// Main thread only.

#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"
#include "engine/render/SdlSubsystem.h"

namespace engine {

class HeadlessBackend final : public RenderBackend {
 public:
  // A `width` x `height` pixel surface, or SDL's message when it cannot be made.
  static Result<std::unique_ptr<HeadlessBackend>> Create(int width, int height);
  ~HeadlessBackend() override;

  GraphicsBackend kind() const override { return GraphicsBackend::Headless; }
  int drawableWidth() const override { return _surface->w; }
  int drawableHeight() const override { return _surface->h; }
  Target PrepareFrame() override { return {_renderer, _textures.get(), _surface->w, _surface->h, _surface}; }
  bool Present() override { return true; }
  bool keepsPresentedFrame() const override { return true; }
  bool drawsOnRead() const override { return true; }
  bool redrawsDamage() const override { return true; }
  size_t cachedTextures() const override { return _textures->size(); }
  void SetFullscreen(bool fullscreen) override { _fullscreen = fullscreen; }
  bool fullscreen() const override { return _fullscreen; }
  void SetTitle(const std::string& title) override { _title = title; }

 private:
  HeadlessBackend() = default;

  std::unique_ptr<SdlSubsystem> _events;  // may be empty: then no events arrive
  SDL_Surface* _surface = nullptr;
  SDL_Renderer* _renderer = nullptr;
  std::unique_ptr<TextureCache> _textures;  // destroyed before _renderer
  bool _fullscreen = false;                 // remembered only: there is no window
  std::string _title;
};

}  // namespace engine
