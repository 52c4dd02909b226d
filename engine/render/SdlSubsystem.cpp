#include "engine/render/SdlSubsystem.h"

#include <SDL2/SDL.h>

#include <string>

namespace engine {

Result<std::unique_ptr<SdlSubsystem>> SdlSubsystem::Acquire(uint32_t flags) {
  if (SDL_InitSubSystem(flags) != 0) {
    return Failure{std::string("SDL could not start: ") + SDL_GetError()};
  }
  return std::unique_ptr<SdlSubsystem>(new SdlSubsystem(flags));
}

SdlSubsystem::~SdlSubsystem() {
  SDL_QuitSubSystem(_flags);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
    // Nothing of SDL is in use any more: also release what SDL keeps outside its subsystems
    // (its D-Bus connection, hints).
    SDL_Quit();
  }
}

}  // namespace engine
