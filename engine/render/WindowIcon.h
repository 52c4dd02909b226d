#pragma once
// The icon of a window (what the taskbar and the window switcher show, _NET_WM_ICON on X11),
// from a PNG file. Internal to the render layer. Main thread only.

#include <SDL2/SDL.h>

#include <filesystem>

#include "engine/core/Result.h"

namespace engine {

// Sets `png` as the icon of `window`; fails, naming the file, when it cannot be read or decoded
// (the window keeps the desktop's default icon).
Result<void> SetWindowIcon(SDL_Window* window, const std::filesystem::path& png);

}  // namespace engine
