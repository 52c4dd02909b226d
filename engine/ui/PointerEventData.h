#pragma once
// PointerEventData: what a pointer handler is told. The object pointers are valid during the
// handler call only (keep a Ref<SceneObject> to hold one longer). Main thread only.

#include "engine/core/Math.h"

namespace engine {

class SceneObject;

struct PointerEventData {
  Vector2 position;       // screen pixels, origin bottom left, y up
  Vector2 pressPosition;  // where the press began
  Vector2 delta;          // movement since the previous pointer event, pixels
  Vector2 scrollDelta;    // a scroll event's notches, +y up, +x right (IScrollHandler)
  SceneObject* pointerPress = nullptr;           // the object that got the press
  SceneObject* pointerDrag = nullptr;            // the object that receives the drag
  SceneObject* pointerPressRaycast = nullptr;    // the object of the graphic hit by the press
  SceneObject* pointerCurrentRaycast = nullptr;  // the object of the graphic under the pointer now
  bool dragging = false;
  bool eligibleForClick = false;  // a release over the pressed object still clicks
};

}  // namespace engine
