#pragma once
// RectTransform: the Transform of a UI object. Besides the Transform's local position, scale and
// z rotation it holds a rectangle laid out inside its parent's rectangle:
//
//   anchorMin, anchorMax   where the rectangle's corners are pinned, as fractions (0..1) of the
//                          parent's rectangle; equal anchors pin a point, unequal ones stretch
//   anchoredPosition       where the pivot sits relative to the anchor reference point (the point
//                          between the anchors, weighted by the pivot), in parent units
//   sizeDelta              the size added to the anchors' span (the plain size when they meet)
//   pivot                  the fixed point of the rectangle as a fraction of its size, (0, 0)
//                          bottom left; rotation and scale turn around it
//   offsetMin, offsetMax   derived: the bottom-left and top-right corners relative to the anchor
//                          corners; setting them changes anchoredPosition and sizeDelta
//
// rect() is the computed rectangle in this object's local space, relative to the pivot. The
// Transform's local position is the pivot's position in the parent's local space (relative to
// the parent's pivot); it is derived from the layout, and setting it (or the world position)
// moves anchoredPosition to match, as game engines do.
//
// The parent rectangle is the parent RectTransform's rect(). Plain Transforms in between are
// passed through (the nearest RectTransform above gives the rectangle); with none above, the
// parent rectangle is the screen in pixels, Rect(0, 0, Screen::width(), Screen::height()). A root
// canvas is such a RectTransform: it centres itself on the screen and scales to it (Canvas.h),
// so world positions of UI objects are screen pixels.
//
// Layout is eager: every change (the setters here, Transform::Changed for position, scale,
// rotation and reparenting) recomputes this rectangle at once and, when the rectangle changed,
// every RectTransform below it. Reads are therefore never stale. Main thread only.

#include <array>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine {

class RectTransform : public Transform {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };

  RectTransform() = default;
  ENGINE_CLONEABLE(RectTransform)

  Vector2 anchorMin() const { return _anchorMin; }
  void SetAnchorMin(Vector2 anchor);
  Vector2 anchorMax() const { return _anchorMax; }
  void SetAnchorMax(Vector2 anchor);
  Vector2 anchoredPosition() const { return _anchoredPosition; }
  void SetAnchoredPosition(Vector2 position);
  Vector2 sizeDelta() const { return _sizeDelta; }
  void SetSizeDelta(Vector2 size);
  Vector2 pivot() const { return _pivot; }
  // Keeps anchoredPosition, so the rectangle moves around the new pivot point.
  void SetPivot(Vector2 pivot);
  Vector2 offsetMin() const;
  void SetOffsetMin(Vector2 offset);
  Vector2 offsetMax() const;
  void SetOffsetMax(Vector2 offset);
  // Sets the size along one axis, keeping the anchors and the pivot's place.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The rectangle in local space, relative to the pivot (x, y is its bottom-left corner).
  Rect rect() const { return _rect; }
  // The rectangle's corners in local space: bottom left, top left, top right, bottom right.
  std::array<Vector3, 4> GetLocalCorners() const;
  // The same corners in world space (screen pixels under a screen-space canvas), after the
  // position, scale and rotation of this transform and its parents.
  std::array<Vector3, 4> GetWorldCorners() const;
  // The rectangle this one is laid out in, in the parent's local space.
  Rect parentRect() const;

  // Recomputes this rectangle and those below it (the screen size changed). Main thread only.
  void Relayout();
  void CopyLocalFrom(const Transform& other) override;

 protected:
  void Changed() override;

 private:
  friend class Canvas;
  // Sets every layout field at once (a canvas driving its own rectangle), with one relayout.
  void SetLayout(Vector2 anchorMin, Vector2 anchorMax, Vector2 anchoredPosition, Vector2 sizeDelta, Vector2 pivot);
  void ApplyLayout(const Rect& parentRect, bool force);
  static void LayoutBelow(const SceneObject& object, const Rect& rect);
  Vector2 ReferencePoint(const Rect& parentRect) const;

  Vector2 _anchorMin{0.5f, 0.5f};
  Vector2 _anchorMax{0.5f, 0.5f};
  Vector2 _anchoredPosition{0, 0};
  Vector2 _sizeDelta{100, 100};
  Vector2 _pivot{0.5f, 0.5f};
  Rect _rect{-50, -50, 100, 100};
  Vector3 _appliedPosition{0, 0, 0};  // the local position the last layout wrote
  bool _applying = false;             // inside ApplyLayout: Changed() is our own echo
};

}  // namespace engine
