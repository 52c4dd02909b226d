/*
 * Computes UI rectangles from anchors, pivot, position and size, and keeps them in step with the
 * Transform's local position. Setters store a value and call Relayout(); ApplyLayout() then writes
 * the rectangle and local position and passes the new rectangle to the children. Changes made
 * through the Transform arrive in Changed(), which converts a moved position back into an anchored
 * one. The _applying flag separates those outside changes from the layout's own writes.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Graphics.h"

namespace engine {

namespace {

Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

// Non-finite layout values would spread NaN through every rectangle below; they are refused.
bool Finite(Vector2 v, const char* what) {
  if (std::isfinite(v.x) && std::isfinite(v.y)) {
    return true;
  }
  Log::Error(std::string("RectTransform::") + what + ": refused a value that is not a finite number");
  return false;
}

}  // namespace

void RectTransform::SetAnchorMin(Vector2 anchor) {
  if (Finite(anchor, "SetAnchorMin")) {
    _anchorMin = anchor;
    Relayout();
  }
}

void RectTransform::SetAnchorMax(Vector2 anchor) {
  if (Finite(anchor, "SetAnchorMax")) {
    _anchorMax = anchor;
    Relayout();
  }
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
  if (Finite(position, "SetAnchoredPosition")) {
    _anchoredPosition = position;
    Relayout();
  }
}

void RectTransform::SetSizeDelta(Vector2 size) {
  if (Finite(size, "SetSizeDelta")) {
    _sizeDelta = size;
    Relayout();
  }
}

void RectTransform::SetPivot(Vector2 pivot) {
  if (Finite(pivot, "SetPivot")) {
    _pivot = pivot;
    Relayout();
  }
}

Vector2 RectTransform::offsetMin() const { return _anchoredPosition - Mul(_sizeDelta, _pivot); }

Vector2 RectTransform::offsetMax() const {
  return _anchoredPosition + Mul(_sizeDelta, Vector2(1 - _pivot.x, 1 - _pivot.y));
}

void RectTransform::SetOffsetMin(Vector2 offset) {
  if (!Finite(offset, "SetOffsetMin")) {
    return;
  }
  // Moves the lower edges while the upper ones stay. With position 10, size 100 and pivot 0.5 the
  // offsets are -40 and 60; setting the minimum to -20 gives change 20, size 80 and position 20,
  // so the maximum is still 60.
  Vector2 change = offset - offsetMin();
  _sizeDelta = _sizeDelta - change;
  _anchoredPosition = _anchoredPosition + Mul(change, Vector2(1 - _pivot.x, 1 - _pivot.y));
  Relayout();
}

void RectTransform::SetOffsetMax(Vector2 offset) {
  if (!Finite(offset, "SetOffsetMax")) {
    return;
  }
  Vector2 change = offset - offsetMax();
  _sizeDelta = _sizeDelta + change;
  // The lower edges stay put here, so the pivot moves by its own fraction of the change, not by
  // the remainder as in SetOffsetMin().
  _anchoredPosition = _anchoredPosition + Mul(change, _pivot);
  Relayout();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  if (!std::isfinite(size)) {
    // Called only for its log message; the size is already known to be refused.
    Finite({size, size}, "SetSizeWithCurrentAnchors");
    return;
  }
  Rect parent = parentRect();
  if (axis == Axis::Horizontal) {
    // The anchors' span already supplies part of the size: in a parent 800 wide with anchors 0.25
    // and 0.75, a size of 500 leaves a delta of 100.
    _sizeDelta.x = size - parent.width * (_anchorMax.x - _anchorMin.x);
  } else {
    _sizeDelta.y = size - parent.height * (_anchorMax.y - _anchorMin.y);
  }
  Relayout();
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  return {Vector3(_rect.xMin(), _rect.yMin()), Vector3(_rect.xMin(), _rect.yMax()),
          Vector3(_rect.xMax(), _rect.yMax()), Vector3(_rect.xMax(), _rect.yMin())};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  std::array<Vector3, 4> corners = GetLocalCorners();
  for (auto& corner : corners) {
    corner = TransformPoint(corner);
  }
  return corners;
}

Rect RectTransform::parentRect() const {
  for (Transform* above = parent(); above; above = above->parent()) {
    if (auto* rect = dynamic_cast<RectTransform*>(above)) {
      return rect->_rect;
    }
  }
  return Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

// Forced, so the children are visited even if this rectangle comes out the same.
void RectTransform::Relayout() { ApplyLayout(parentRect(), true); }

void RectTransform::CopyLocalFrom(const Transform& other) {
  auto* source = dynamic_cast<const RectTransform*>(&other);
  if (!source) {
    // A plain transform being replaced: its local position becomes this layout's position.
    Transform::CopyLocalFrom(other);
    return;
  }
  _anchorMin = source->_anchorMin;
  _anchorMax = source->_anchorMax;
  _anchoredPosition = source->_anchoredPosition;
  _sizeDelta = source->_sizeDelta;
  _pivot = source->_pivot;
  // The copied local position belongs to the source's parent. The flag keeps Changed() from
  // turning it into an anchored position over the one just copied; Relayout() then derives the
  // right place.
  _applying = true;
  Transform::CopyLocalFrom(other);
  _applying = false;
  Relayout();
}

void RectTransform::Changed() {
  if (_applying) {
    return;
  }
  Rect parent = parentRect();
  Vector3 local = localPosition();
  // Comparing with the last position written tells a move from a change of scale, rotation or
  // parent. Without a move the anchored position is kept and the place is worked out again from
  // the current parent.
  if (local.x != _appliedPosition.x || local.y != _appliedPosition.y) {
    // Someone moved the pivot through the Transform: keep that place.
    _anchoredPosition = local.xy() - ReferencePoint(parent);
  }
  ApplyLayout(parent, false);
}

void RectTransform::SetLayout(Vector2 anchorMin, Vector2 anchorMax, Vector2 anchoredPosition, Vector2 sizeDelta,
                              Vector2 pivot) {
  _anchorMin = anchorMin;
  _anchorMax = anchorMax;
  _anchoredPosition = anchoredPosition;
  _sizeDelta = sizeDelta;
  _pivot = pivot;
  Relayout();
}

// For a parent from x -400 to 400, anchors 0 and 1 with pivot 0.25 give -400 + 800 * 0.25 = -200.
// When the anchors meet, the pivot has no effect.
Vector2 RectTransform::ReferencePoint(const Rect& parent) const {
  Vector2 low{parent.x + _anchorMin.x * parent.width, parent.y + _anchorMin.y * parent.height};
  Vector2 high{parent.x + _anchorMax.x * parent.width, parent.y + _anchorMax.y * parent.height};
  return low + Mul(high - low, _pivot);
}

void RectTransform::ApplyLayout(const Rect& parent, bool force) {
  Vector2 span{(_anchorMax.x - _anchorMin.x) * parent.width, (_anchorMax.y - _anchorMin.y) * parent.height};
  Vector2 size = span + _sizeDelta;
  Vector2 pivotPoint = ReferencePoint(parent) + _anchoredPosition;
  Rect rect(-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y);

  Vector3 local{pivotPoint.x, pivotPoint.y, localPosition().z};
  // Recorded before the write below, so that a later Changed() finds no difference and does not
  // take this position for an outside move. Local z is carried over untouched.
  _appliedPosition = local;
  if (!(localPosition() == local)) {
    _applying = true;
    SetLocalPosition(local);
    _applying = false;
  }
  bool rectChanged = !(rect == _rect);
  _rect = rect;
  // Children are laid out relative to this pivot, so a mere move leaves their layout valid and the
  // walk can stop here.
  if (force || rectChanged) {
    LayoutBelow(sceneObject(), _rect);
  }
}

void RectTransform::LayoutBelow(const SceneObject& object, const Rect& rect) {
  for (auto& child : object.children()) {
    if (auto* childRect = dynamic_cast<RectTransform*>(&child->transform())) {
      childRect->ApplyLayout(rect, false);
    } else {
      LayoutBelow(*child, rect);  // a plain transform passes its RectTransform's rect through
    }
  }
}

}  // namespace engine
