#pragma once
// Transform: position, rotation and scale of a SceneObject relative to its parent, and the view
// of the hierarchy (parent, ordered children). Every SceneObject has exactly one, its first
// component; a UI layer may replace it with a subclass (a rectangle transform) through
// AddComponent. Rotation is kept as Euler angles in degrees; world values compose the z
// rotation and the scale of the ancestors (a 2D scene graph, which is all the UI needs).
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform : public Component {
 public:
  Transform() = default;
  ENGINE_CLONEABLE(Transform)

  // Hierarchy (owned by the SceneObjects; these forward to them).
  Transform* parent() const;
  Transform& root();
  int childCount() const;
  Transform& GetChild(int index) const;
  // The first direct child called `name`; a path "a/b" walks down; nullptr when none.
  Transform* Find(const std::string& path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  // Moves this object under `parent` (nullptr: a root of its scene) as the last child. With
  // `worldPositionStays` the world position, z rotation and scale are kept. Making an object
  // its own ancestor is refused with a logged error.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  bool IsChildOf(const Transform& ancestor) const;

  // Local values.
  Vector3 localPosition() const { return _localPosition; }
  void SetLocalPosition(Vector3 p) { _localPosition = p; Changed(); }
  // Euler angles in degrees, each kept within [0, 360).
  Vector3 localEulerAngles() const { return _localEuler; }
  void SetLocalEulerAngles(Vector3 degrees);
  Vector3 localScale() const { return _localScale; }
  void SetLocalScale(Vector3 s) { _localScale = s; Changed(); }

  // World values.
  Vector3 position() const;
  void SetPosition(Vector3 world);
  Vector3 eulerAngles() const;
  Vector3 lossyScale() const;
  // A point in this transform's local space to world space, and back.
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  // Copies the local values of `other` (used when a transform is replaced by a subclass).
  virtual void CopyLocalFrom(const Transform& other);

 protected:
  // Called after any local value changed; subclasses mark layout dirty here.
  virtual void Changed() {}

 private:
  // The list that owns `object`: its parent's children or its scene's roots.
  static std::vector<std::unique_ptr<SceneObject>>& OwnerList(SceneObject& object);

  Vector3 _localPosition{0, 0, 0};
  Vector3 _localEuler{0, 0, 0};
  Vector3 _localScale{1, 1, 1};
};

}  // namespace engine
