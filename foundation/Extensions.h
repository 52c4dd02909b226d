#pragma once
// Extensions: operations on the transforms of UI objects for turning a UI rectangle into
// screen pixels. A static class without state. Main thread only.

#include "engine/core/Math.h"
#include "foundation/UXFunction.h"

namespace engine {
class Canvas;
class RectTransform;
class Transform;
}  // namespace engine

class Extensions {
 public:
  Extensions() = delete;

  // The canvas of the nearest ancestor that has one, looking from the parent upwards (the
  // transform's own object is not looked at); nullptr when none.
  static engine::Canvas* GetCanvas(const engine::Transform& transform);
  // The transform's local position plus those of its ancestors, leaving out the topmost one
  // (the root canvas, whose position is the screen's centre). A root gives its own.
  static engine::Vector3 GetLocalPositionFromRoot(const engine::Transform& transform);
  // The rectangle's edges in screen pixels: left, right = left + width - 5, top = bottom +
  // height, bottom = the lower edge + 5, each cut toward zero (the 5 pixels lift the rectangle
  // and pull its right edge in). Positions are summed without the ancestors' scale and rotation,
  // as GetLocalPositionFromRoot does. Throws std::runtime_error "Only apply for render mode
  // [Screen Space - Overlay] and [Screen Space - Camera]." for a world-space canvas, and
  // std::invalid_argument when no ancestor has a canvas.
  static Margin ToScreenSpace(const engine::RectTransform& transform);
};
