/*
 * Keeps key and pointer state in one static InputState that the feed functions write and the
 * getters read. Held flags and the pointer position last across frames, while the down and up
 * flags and the event list cover one frame. BeginFrame must therefore run before a frame's events
 * are fed, or the previous frame's presses would be seen again.
 */
#include "engine/core/Input.h"

#include <array>

namespace engine {

namespace {

struct InputState {
  std::array<bool, static_cast<size_t>(KeyCode::Count)> held{};
  std::array<bool, static_cast<size_t>(KeyCode::Count)> down{};
  std::array<bool, static_cast<size_t>(KeyCode::Count)> up{};
  bool pointerHeld = false;
  bool pointerDown = false;
  bool pointerUp = false;
  Vector2 pointer;
  std::vector<PointerEvent> events;
};

InputState& State() {
  static InputState state;
  return state;
}

// Values outside the enum, negative ones included, map to slot 0, so array access stays in bounds.
size_t Index(KeyCode key) {
  auto i = static_cast<size_t>(key);
  return i < static_cast<size_t>(KeyCode::Count) ? i : 0;
}

}  // namespace

bool Input::GetKey(KeyCode key) { return key != KeyCode::None && State().held[Index(key)]; }
bool Input::GetKeyDown(KeyCode key) { return key != KeyCode::None && State().down[Index(key)]; }
bool Input::GetKeyUp(KeyCode key) { return key != KeyCode::None && State().up[Index(key)]; }
bool Input::GetMouseButton(int button) { return button == 0 && State().pointerHeld; }
bool Input::GetMouseButtonDown(int button) { return button == 0 && State().pointerDown; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && State().pointerUp; }
Vector2 Input::mousePosition() { return State().pointer; }
// The span views the live vector, so it is valid only until the next pointer event, BeginFrame or
// Reset.
std::span<const PointerEvent> Input::pointerEvents() { return State().events; }

void Input::BeginFrame() {
  auto& s = State();
  s.down.fill(false);
  s.up.fill(false);
  s.pointerDown = false;
  s.pointerUp = false;
  s.events.clear();
}

void Input::SetKey(KeyCode key, bool isDown) {
  if (key == KeyCode::None) {
    return;
  }
  auto& s = State();
  size_t i = Index(key);
  // Only a change of the held state sets a flag, so key repeat gives no second press. Space
  // pressed and released within one frame leaves down and up true and held false.
  if (isDown && !s.held[i]) {
    s.down[i] = true;
  } else if (!isDown && s.held[i]) {
    s.up[i] = true;
  }
  s.held[i] = isDown;
}

void Input::PointerMove(Vector2 position) {
  auto& s = State();
  s.pointer = position;
  s.events.push_back({PointerEvent::Kind::Move, position});
}

void Input::PointerDown(Vector2 position) {
  auto& s = State();
  s.pointer = position;
  s.pointerHeld = true;
  s.pointerDown = true;
  s.events.push_back({PointerEvent::Kind::Down, position});
}

void Input::PointerUp(Vector2 position) {
  auto& s = State();
  s.pointer = position;
  // pointerDown stays set, so a tap within one frame still reports its press.
  s.pointerHeld = false;
  s.pointerUp = true;
  s.events.push_back({PointerEvent::Kind::Up, position});
}

void Input::PointerScroll(Vector2 position, Vector2 scroll) {
  auto& s = State();
  s.pointer = position;
  s.events.push_back({PointerEvent::Kind::Scroll, position, scroll});
}

void Input::Reset() { State() = InputState{}; }

}  // namespace engine
