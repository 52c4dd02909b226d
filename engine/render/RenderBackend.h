#pragma once
// RenderBackend: where Graphics draws — a window with SDL's accelerated renderer, a window
// presented through its surface by SDL's software renderer, or a memory surface (headless).
// Each backend owns its SDL renderer and the TextureCache that belongs to it. Internal to the
// render layer.
//
// Main thread only.

#include <SDL2/SDL.h>

#include <memory>
#include <span>
#include <string>

#include "engine/core/Result.h"
#include "engine/render/Graphics.h"
#include "engine/render/TextureCache.h"

namespace engine {

class RenderBackend {
 public:
  // What the next frame draws with.
  struct Target {
    SDL_Renderer* renderer = nullptr;  // nullptr: nothing can be drawn now (logged)
    TextureCache* textures = nullptr;
    int width = 0;  // output size, pixels
    int height = 0;
    // Software renderers: the surface the renderer draws into, which the drawer may also write
    // after flushing the renderer; nullptr on a GPU renderer.
    SDL_Surface* surface = nullptr;
    bool remade = false;  // the renderer (or its canvas) was made anew: its output holds no frame yet
  };

  virtual ~RenderBackend() = default;

  virtual GraphicsBackend kind() const = 0;
  // The drawable, in pixels.
  virtual int drawableWidth() const = 0;
  virtual int drawableHeight() const = 0;
  // The window in screen units (HiDPI: fewer than drawable pixels); the drawable size headless.
  virtual int windowWidth() const { return drawableWidth(); }
  virtual int windowHeight() const { return drawableHeight(); }

  // The renderer for the next frame, remade first when its target went away (a resized window
  // surface) — a remade renderer comes with an empty texture cache.
  virtual Target PrepareFrame() = 0;
  // Shows the frame drawn into the target; false when it could not (the next frame redraws).
  virtual bool Present() = 0;
  // Shows only `regions` (SDL's top-left pixels) of the frame drawn into the target, the rest
  // being on screen already; false as Present. By default all of it.
  virtual bool PresentRegions(std::span<const SDL_Rect> regions) {
    (void)regions;
    return Present();
  }
  // True when the target keeps its pixels from one frame to the next and a frame may redraw
  // and present only what changed (SDL's software renderer in a window, a GPU renderer's
  // render-target canvas); false for a GPU back buffer, whose contents after a present are
  // undefined.
  virtual bool redrawsDamage() const { return false; }
  // True when Present copies the whole target to the screen (a GPU canvas): a frame that
  // changes most of it costs less drawn in full straight to the screen (Straight).
  virtual bool copiesFrame() const { return false; }
  // The screen itself as the target of a frame about to be drawn in full, instead of the target
  // PrepareFrame gave; that target then holds no frame, and PrepareFrame says so (remade)
  // until one is drawn in full into it. By default the same target.
  virtual Target Straight() { return PrepareFrame(); }
  // The frame just drawn into the target of PrepareFrame (or Straight) was drawn in full: a
  // target that was remade holds a frame from now on. A PrepareFrame whose target is not drawn
  // into (textures uploaded ahead) leaves it remade.
  virtual void DrewInFull() {}
  // True when the target keeps the last drawn frame readable after Present (memory surfaces);
  // false when it must be drawn again to be read (a GPU back buffer).
  virtual bool keepsPresentedFrame() const = 0;
  // True when no one sees a frame until it is read (a memory surface): Graphics then keeps a
  // submitted frame and draws it only when it is read.
  virtual bool drawsOnRead() const { return false; }
  // Device textures held now.
  virtual size_t cachedTextures() const = 0;

  virtual void SetFullscreen(bool fullscreen) = 0;
  virtual bool fullscreen() const = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // A window event from the event pump (size changes invalidate a window surface).
  virtual void OnWindowEvent(const SDL_WindowEvent& event) { (void)event; }
  // The device lost its textures (SDL_RENDER_DEVICE_RESET): make the renderer again.
  virtual void OnDeviceReset() {}
  // Render-target textures lost their pixels (SDL_RENDER_TARGETS_RESET).
  virtual void OnTargetsReset() {}
};

}  // namespace engine
