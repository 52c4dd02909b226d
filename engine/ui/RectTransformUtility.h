#pragma once
// RectTransformUtility: screen points and UI rectangles. Only screen-space canvases without a
// camera are supported (this engine has no cameras): a camera, or a rectangle under a
// world-space canvas, gives false and a logged error. Main thread only.

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Camera;

class RectTransformUtility {
 public:
  // The point of `rect`'s local space (relative to its pivot, as rect() is) under `screenPoint`
  // (pixels, origin bottom left). False when it cannot be converted: a camera, a world-space
  // canvas, or a scale of 0 somewhere above.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                 Vector2& localPoint);
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, Vector2& localPoint) {
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, nullptr, localPoint);
  }
  // Whether `screenPoint` lies inside `rect` (edges included).
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera = nullptr);
};

}  // namespace engine
