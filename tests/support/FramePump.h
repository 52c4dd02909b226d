#pragma once
// Frame pumping the engine-level fixtures share: one frame's pointer input fed in order, and
// frames run until a condition holds, waiting briefly on the event queue between them so that
// work finishing on other threads is seen at once.

#include <chrono>
#include <functional>
#include <initializer_list>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"

namespace testing_support {

// Starts an input frame and feeds `pointer` in order (the caller then steps the runtime).
inline void FeedPointer(std::initializer_list<engine::PointerEvent> pointer) {
  engine::Input::BeginFrame();
  for (const auto& event : pointer) {
    switch (event.kind) {
      case engine::PointerEvent::Kind::Down: engine::Input::PointerDown(event.position); break;
      case engine::PointerEvent::Kind::Up: engine::Input::PointerUp(event.position); break;
      case engine::PointerEvent::Kind::Move: engine::Input::PointerMove(event.position); break;
      case engine::PointerEvent::Kind::Scroll: engine::Input::PointerScroll(event.position, event.scroll); break;
    }
  }
}

// Runs `frame` until `done` holds (true) or `limit` of real time has passed (false).
inline bool PumpUntil(engine::Runtime& runtime, const std::function<bool()>& done, const std::function<void()>& frame,
                      std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return false;
    }
    runtime.Events().WaitUntil(now + std::chrono::milliseconds(3));
    frame();
  }
  return true;
}

}  // namespace testing_support
