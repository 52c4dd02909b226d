#pragma once
// GraphicWalker: the drawing order of the UI, shared by the composer and the hit test. Root
// screen-space canvases in sortingOrder; below each, an object's graphics (in component order)
// before its children, children in index order. Inactive objects (and their subtrees), objects
// waiting to be destroyed and disabled graphics are skipped. Main thread only.

#include <functional>

#include "engine/ui/Graphic.h"
#include "engine/ui/LocalToScreen.h"

namespace engine {

class Canvas;
class SceneObject;

class GraphicWalker {
 public:
  using Visit = std::function<void(Graphic& graphic, const LocalToScreen& toScreen)>;
  // Every drawable graphic under `canvas`, in drawing order.
  static void ForEach(const Canvas& canvas, const Visit& visit);
  // Every enabled graphic under `root` (itself included), inactive objects too, placed where it
  // would be drawn once shown.
  static void ForEachBelow(const SceneObject& root, const Visit& visit);
};

}  // namespace engine
