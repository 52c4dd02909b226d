/*
 * Builds the surface, the software renderer over it and the texture cache over that, in this
 * order, and tears them down in reverse.
 */
#include "engine/render/HeadlessBackend.h"

#include "engine/core/Log.h"

namespace engine {

Result<std::unique_ptr<HeadlessBackend>> HeadlessBackend::Create(int width, int height) {
  std::unique_ptr<HeadlessBackend> backend(new HeadlessBackend());
  auto events = SdlSubsystem::Acquire(SDL_INIT_EVENTS);
  if (events) {
    backend->_events = std::move(events).value();
  } else {
    Log::Warning("Graphics: headless without an event queue: " + events.error());
  }
  backend->_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  // An early return destroys the half-built backend, whose destructor skips the pointers still
  // null.
  if (!backend->_surface) {
    return Failure{std::string("could not make a headless surface: ") + SDL_GetError()};
  }
  backend->_renderer = SDL_CreateSoftwareRenderer(backend->_surface);
  if (!backend->_renderer) {
    return Failure{std::string("could not make a software renderer: ") + SDL_GetError()};
  }
  backend->_textures = std::make_unique<TextureCache>(backend->_renderer);
  return backend;
}

HeadlessBackend::~HeadlessBackend() {
  // Reset by hand: members are destroyed only after this body, when the renderer would already be
  // gone.
  _textures.reset();
  if (_renderer) {
    SDL_DestroyRenderer(_renderer);
  }
  if (_surface) {
    SDL_FreeSurface(_surface);
  }
}

}  // namespace engine
