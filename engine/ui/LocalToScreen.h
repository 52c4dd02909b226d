#pragma once
// LocalToScreen: the mapping from one RectTransform's local space to screen pixels (origin bottom
// left, y up), in the engine's 2D transform model: a point p maps to position + RotateZ(p * scale,
// degrees), where scale and degrees are the accumulated (lossy) values of the hierarchy, exactly
// as Transform::TransformPoint composes them. The UI walks carry one per object so that nothing
// is recomputed from the root. Any thread (a plain value).

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine {

struct LocalToScreen {
  Vector2 position;     // screen pixels of the local origin (the pivot)
  Vector2 scale{1, 1};  // screen pixels per local unit, per axis
  float degrees = 0;    // accumulated z rotation, counter-clockwise

  Vector2 Apply(Vector2 local) const {
    Vector2 scaled{local.x * scale.x, local.y * scale.y};
    return position + Rotate(scaled, degrees);
  }

  // The local point that maps to `screen`; false when a scale axis is 0 (nothing maps back).
  bool Inverse(Vector2 screen, Vector2& local) const {
    if (scale.x == 0 || scale.y == 0) {
      return false;
    }
    Vector2 unrotated = Rotate(screen - position, -degrees);
    local = {unrotated.x / scale.x, unrotated.y / scale.y};
    return true;
  }

  // The mapping of a child whose local position, scale and z rotation are given.
  LocalToScreen Child(Vector2 localPosition, Vector2 localScale, float localDegrees) const {
    return {Apply(localPosition), {scale.x * localScale.x, scale.y * localScale.y}, degrees + localDegrees};
  }

  // The mapping of `transform`'s local space, from its world values.
  static LocalToScreen Of(const Transform& transform) {
    Vector3 scale = transform.lossyScale();
    return {transform.position().xy(), {scale.x, scale.y}, transform.eulerAngles().z};
  }

  bool rotated() const { return std::fmod(std::fabs(degrees), 360.0f) != 0.0f; }

  static Vector2 Rotate(Vector2 v, float degrees) {
    if (degrees == 0) {
      return v;
    }
    constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
    float c = std::cos(degrees * kDegToRad);
    float s = std::sin(degrees * kDegToRad);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
  }
};

}  // namespace engine
