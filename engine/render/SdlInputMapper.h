#pragma once
// SdlInputMapper: turns SDL's keyboard, mouse (buttons, motion, wheel and touchpad scrolling)
// and touch events into engine::Input state.
// The left mouse button and the first finger down are the one pointer; SDL's synthetic mouse
// events made from touches are ignored, so a tap counts once. Positions are converted from
// window units (mouse) or normalised coordinates (touch) to drawable pixels, counted from the
// bottom left: the top row of pixels is height - 1. Escape and the back key are one key.
// Internal to the render layer.
//
// Main thread only.

#include <SDL2/SDL.h>

#include <optional>

#include "engine/core/Input.h"

namespace engine {

class SdlInputMapper {
 public:
  // The window (screen units) and its drawable (pixels); equal when there is no HiDPI scaling.
  struct Geometry {
    int windowWidth = 1;
    int windowHeight = 1;
    int drawableWidth = 1;
    int drawableHeight = 1;
  };

  // Feeds `event` into Input when it is a key, mouse button, mouse motion or touch event;
  // returns false for any other event.
  bool Feed(const SDL_Event& event, const Geometry& geometry);
  // The engine key for an SDL key, or KeyCode::None.
  static KeyCode KeyFor(const SDL_Keysym& key);

 private:
  void FeedWheel(const SDL_MouseWheelEvent& wheel, const Geometry& geometry);
  void FeedFinger(const SDL_TouchFingerEvent& finger, Uint32 type, const Geometry& geometry);
  static Vector2 FromWindow(int x, int y, const Geometry& geometry);
  static Vector2 FromNormalised(float x, float y, const Geometry& geometry);
  static Vector2 FromTopLeftPixels(float x, float y, const Geometry& geometry);

  std::optional<SDL_FingerID> _finger;  // the finger that holds the pointer
};

}  // namespace engine
