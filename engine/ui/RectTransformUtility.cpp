/*
 * Converts screen points into a rectangle's local space and tests whether they fall inside it. The
 * containment test goes through the conversion, so a point that cannot be converted counts as
 * outside.
 */
#include "engine/ui/RectTransformUtility.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LocalToScreen.h"

namespace engine {

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
  if (camera) {
    Log::Error("RectTransformUtility: cameras are not supported; pass none for a screen-space canvas");
    return false;
  }
  // A null canvas passes this check and goes on to the conversion.
  Canvas* canvas = Canvas::Of(rect.sceneObject());
  if (canvas && !canvas->isScreenSpace()) {
    Log::Error("RectTransformUtility: " + rect.sceneObject().name() + " is on a world-space canvas, which needs a camera");
    return false;
  }
  return LocalToScreen::Of(rect).Inverse(screenPoint, localPoint);
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* camera) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) {
    return false;
  }
  // Both sides are relative to the pivot, so they compare directly: 100 units wide with a centred
  // pivot spans x from -50 to 50.
  Rect r = rect.rect();
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

}  // namespace engine
