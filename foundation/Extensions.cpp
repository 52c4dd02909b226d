/*
 * Turns a UI rectangle into whole screen pixels by walking up the parent chain twice: once for the
 * nearest canvas, once to sum local positions. ToScreenSpace needs the canvas first, because its
 * render mode decides whether a result exists and its scale enters every edge.
 */
#include "foundation/Extensions.h"

#include <stdexcept>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

engine::Canvas* Extensions::GetCanvas(const engine::Transform& transform) {
  for (engine::Transform* above = transform.parent(); above; above = above->parent()) {
    if (auto* canvas = above->GetComponent<engine::Canvas>()) {
      return canvas;
    }
  }
  return nullptr;
}

engine::Vector3 Extensions::GetLocalPositionFromRoot(const engine::Transform& transform) {
  engine::Vector3 position = transform.localPosition();
  for (engine::Transform* above = transform.parent(); above && above->parent(); above = above->parent()) {
    position = position + above->localPosition();
  }
  return position;
}

Margin Extensions::ToScreenSpace(const engine::RectTransform& transform) {
  using ux_function_detail::TruncateToInt32;
  engine::Canvas* canvas = GetCanvas(transform);
  if (!canvas) {
    throw std::invalid_argument("ToScreenSpace: " + transform.sceneObject().name() + " is not under a canvas");
  }
  if (!canvas->isScreenSpace()) {
    throw std::runtime_error("Only apply for render mode [Screen Space - Overlay] and [Screen Space - Camera].");
  }
  constexpr float kLift = 5;  // pixels: lifts both horizontal edges and pulls the right edge in
  float scale = canvas->scaleFactor();
  engine::Rect rect = transform.rect();
  float width = rect.width * scale;
  float height = rect.height * scale;
  engine::Vector3 position = GetLocalPositionFromRoot(transform);
  // The summed position counts from the screen's centre and is taken as the rectangle's middle.
  // With x 100, width 300, scale 2 and a screen 1920 wide, left is 200 - 300 + 960 = 860 and right
  // is 600 - 5 + 860 = 1455.
  float left = position.x * scale - width * 0.5f + float(engine::Screen::width()) * 0.5f;
  float bottom = position.y * scale - height * 0.5f + float(engine::Screen::height()) * 0.5f + kLift;
  return Margin(TruncateToInt32(left), TruncateToInt32(width - kLift + left), TruncateToInt32(height + bottom),
                TruncateToInt32(bottom));
}
