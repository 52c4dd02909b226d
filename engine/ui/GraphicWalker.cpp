/*
 * Walks a scene subtree depth first and hands each enabled graphic to a callback with its screen
 * mapping. Both entry points take the root's mapping from its world values; VisitObject() then
 * derives each child's mapping from its parent's on the way down.
 */
#include "engine/ui/GraphicWalker.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

void VisitObject(const SceneObject& object, const LocalToScreen& toScreen, const GraphicWalker::Visit& visit,
                 bool inactiveToo = false) {
  for (const auto& component : object.components()) {
    auto* graphic = dynamic_cast<Graphic*>(component.get());
    if (graphic && graphic->enabled() && !graphic->destroyPending()) {
      visit(*graphic, toScreen);
    }
  }
  for (const auto& child : object.children()) {
    // Only children are tested here, so the entry points must check the root themselves.
    if ((!child->activeSelf() && !inactiveToo) || child->destroyPending()) {
      continue;
    }
    const Transform& t = child->transform();
    Vector3 scale = t.localScale();
    // With a parent scale of 2, a child at local x 10 lands 20 pixels from the parent's pivot.
    VisitObject(*child, toScreen.Child(t.localPosition().xy(), {scale.x, scale.y}, t.localEulerAngles().z), visit,
                inactiveToo);
  }
}

}  // namespace

void GraphicWalker::ForEach(const Canvas& canvas, const Visit& visit) {
  const SceneObject& object = canvas.sceneObject();
  if (!object.activeInHierarchy() || object.destroyPending()) {
    return;
  }
  VisitObject(object, LocalToScreen::Of(object.transform()), visit);
}

void GraphicWalker::ForEachBelow(const SceneObject& root, const Visit& visit) {
  if (!root.destroyPending()) {
    VisitObject(root, LocalToScreen::Of(root.transform()), visit, true);
  }
}

}  // namespace engine
