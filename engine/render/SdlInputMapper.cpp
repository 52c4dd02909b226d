#include "engine/render/SdlInputMapper.h"

#include <algorithm>

namespace engine {

bool SdlInputMapper::Feed(const SDL_Event& event, const Geometry& geometry) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // A held key sends repeated downs; it counts as pressed once, until it is released.
      if (event.key.repeat == 0) {
        Input::SetKey(KeyFor(event.key.keysym), event.type == SDL_KEYDOWN);
      }
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
        Vector2 position = FromWindow(event.button.x, event.button.y, geometry);
        event.type == SDL_MOUSEBUTTONDOWN ? Input::PointerDown(position) : Input::PointerUp(position);
      }
      return true;
    case SDL_MOUSEMOTION:
      if (event.motion.which != SDL_TOUCH_MOUSEID) {
        Input::PointerMove(FromWindow(event.motion.x, event.motion.y, geometry));
      }
      return true;
    case SDL_MOUSEWHEEL: FeedWheel(event.wheel, geometry); return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: FeedFinger(event.tfinger, event.type, geometry); return true;
    default: return false;
  }
}

// A wheel turns in whole notches, a touchpad in fractions of one (precise). A "flipped"
// (natural scrolling) device reports the other way round; the engine's sign is the finger's.
void SdlInputMapper::FeedWheel(const SDL_MouseWheelEvent& wheel, const Geometry& geometry) {
  if (wheel.which == SDL_TOUCH_MOUSEID) {
    return;
  }
  float flip = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
  Vector2 scroll{wheel.preciseX * flip, wheel.preciseY * flip};
  if (scroll == Vector2{}) {
    return;
  }
  Input::PointerScroll(FromWindow(wheel.mouseX, wheel.mouseY, geometry), scroll);
}

void SdlInputMapper::FeedFinger(const SDL_TouchFingerEvent& finger, Uint32 type, const Geometry& geometry) {
  if (type == SDL_FINGERDOWN && !_finger) {
    _finger = finger.fingerId;
  }
  if (_finger != finger.fingerId) {
    return;  // a second finger while the first holds the pointer
  }
  Vector2 position = FromNormalised(finger.x, finger.y, geometry);
  if (type == SDL_FINGERDOWN) {
    Input::PointerDown(position);
  } else if (type == SDL_FINGERMOTION) {
    Input::PointerMove(position);
  } else {
    Input::PointerUp(position);
    _finger.reset();
  }
}

KeyCode SdlInputMapper::KeyFor(const SDL_Keysym& key) {
  // Letters by what the layout prints on the key; the others by their place.
  switch (key.sym) {
    case SDLK_f: return KeyCode::F;
    case SDLK_l: return KeyCode::L;
    case SDLK_q: return KeyCode::Q;
    default: break;
  }
  switch (key.scancode) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: return KeyCode::Escape;
    case SDL_SCANCODE_SPACE: return KeyCode::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return KeyCode::Return;
    case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
    case SDL_SCANCODE_UP: return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
    case SDL_SCANCODE_HOME: return KeyCode::Home;
    case SDL_SCANCODE_END: return KeyCode::End;
    case SDL_SCANCODE_AUDIOPLAY: return KeyCode::MediaPlayPause;  // play, pause and play/pause keys
    case SDL_SCANCODE_AUDIONEXT: return KeyCode::MediaNext;
    case SDL_SCANCODE_AUDIOPREV: return KeyCode::MediaPrevious;
    default: return KeyCode::None;
  }
}

Vector2 SdlInputMapper::FromWindow(int x, int y, const Geometry& geometry) {
  float scaleX = static_cast<float>(geometry.drawableWidth) / static_cast<float>(std::max(geometry.windowWidth, 1));
  float scaleY = static_cast<float>(geometry.drawableHeight) / static_cast<float>(std::max(geometry.windowHeight, 1));
  return FromTopLeftPixels(static_cast<float>(x) * scaleX, static_cast<float>(y) * scaleY, geometry);
}

Vector2 SdlInputMapper::FromNormalised(float x, float y, const Geometry& geometry) {
  return FromTopLeftPixels(x * static_cast<float>(geometry.drawableWidth),
                           y * static_cast<float>(geometry.drawableHeight), geometry);
}

Vector2 SdlInputMapper::FromTopLeftPixels(float x, float y, const Geometry& geometry) {
  // Clamped into the drawable: a drag that leaves the window still reports an edge pixel.
  float right = static_cast<float>(std::max(geometry.drawableWidth - 1, 0));
  float top = static_cast<float>(std::max(geometry.drawableHeight - 1, 0));
  return {std::clamp(x, 0.0f, right), top - std::clamp(y, 0.0f, top)};
}

}  // namespace engine
