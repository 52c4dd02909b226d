#pragma once
// SdlSubsystem: one hold on an SDL subsystem (video, events). SDL counts SDL_InitSubSystem and
// SDL_QuitSubSystem calls per subsystem, so SDL is set up once per process however many holds
// there are, and shut down when the last hold goes; when no SDL subsystem is left in use at all,
// SDL_Quit releases the rest. Internal to the render layer.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "engine/core/Result.h"

namespace engine {

class SdlSubsystem {
 public:
  // Initialises the subsystems in `flags` (SDL_INIT_*), or fails with SDL's message.
  static Result<std::unique_ptr<SdlSubsystem>> Acquire(uint32_t flags);
  ~SdlSubsystem();
  SdlSubsystem(const SdlSubsystem&) = delete;
  SdlSubsystem& operator=(const SdlSubsystem&) = delete;

 private:
  explicit SdlSubsystem(uint32_t flags) : _flags(flags) {}
  uint32_t _flags;
};

}  // namespace engine
