#pragma once
// Input: key and pointer state for the frame. The window's event pump (or a test) feeds it in
// step 1 of the frame; game code and the UI read it. Mouse and touch are one pointer. Escape
// and the Android back key are the same key (KeyCode::Escape). Positions are screen pixels with
// the origin at the bottom left, y upwards. Main thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class KeyCode {
  None = 0,
  Escape,  // also the back key
  Space,
  Return,
  LeftArrow,
  RightArrow,
  UpArrow,
  DownArrow,
  F,
  L,
  Q,
  Home,
  End,
  MediaPlayPause,  // a keyboard's or remote's play/pause key
  MediaNext,
  MediaPrevious,
  Count
};

// One pointer change, in the order it happened within the frame. Scroll is a mouse wheel or a
// touchpad's two-finger scroll at `position`: `scroll` in wheel notches (fractions from a
// touchpad), +y away from the user (up), +x to the right.
struct PointerEvent {
  enum class Kind { Down, Up, Move, Scroll };
  Kind kind = Kind::Move;
  Vector2 position;
  Vector2 scroll{};
};

class Input {
 public:
  // Read side.
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);  // pressed during this frame
  static bool GetKeyUp(KeyCode key);    // released during this frame
  static bool GetMouseButton(int button = 0);
  static bool GetMouseButtonDown(int button = 0);
  static bool GetMouseButtonUp(int button = 0);
  static Vector2 mousePosition();
  // Every pointer change of this frame, in order (a tap shorter than a frame is Down then Up).
  static std::span<const PointerEvent> pointerEvents();

  // Feed side: the event pump calls BeginFrame once per frame before feeding that frame's events.
  static void BeginFrame();
  static void SetKey(KeyCode key, bool down);
  static void PointerMove(Vector2 position);
  static void PointerDown(Vector2 position);
  static void PointerUp(Vector2 position);
  static void PointerScroll(Vector2 position, Vector2 scroll);
  // Forgets all state (a new runtime).
  static void Reset();
};

}  // namespace engine
