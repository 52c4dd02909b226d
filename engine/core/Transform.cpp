/*
 * Keeps a transform's place in the object tree and converts between local and world values. World
 * values are worked out from the local ones by climbing the parents on each call. Changes to the
 * tree move an object's owning pointer within or between the lists that OwnerList picks. Points
 * are turned by the z angle alone, while angles on all three axes are summed up the chain.
 */
#include "engine/core/Transform.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Brings an angle into the range from 0 up to but not including 360: 370 gives 10 and -90 gives
// 270. A tiny negative such as -0.000001 rounds to 360 once 360 is added, so the last test turns
// it into 0.
float WrapDegrees(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0) {
    wrapped += 360.0f;
  }
  return wrapped >= 360.0f ? 0.0f : wrapped;
}

Vector3 RotateZ(Vector3 v, float degrees) {
  float c = std::cos(degrees * kDegToRad);
  float s = std::sin(degrees * kDegToRad);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// A scale of 0 cannot be undone, so that axis gives 0 instead of infinity or NaN.
float SafeDivide(float a, float b) { return b == 0 ? 0 : a / b; }

}  // namespace

std::vector<std::unique_ptr<SceneObject>>& Transform::OwnerList(SceneObject& object) {
  return object._parent ? object._parent->_children : object.scene()._roots;
}

Transform* Transform::parent() const {
  SceneObject* parentObject = sceneObject().parent();
  return parentObject ? &parentObject->transform() : nullptr;
}

Transform& Transform::root() { return sceneObject().root().transform(); }

int Transform::childCount() const { return static_cast<int>(sceneObject().children().size()); }

Transform& Transform::GetChild(int index) const {
  return sceneObject().children().at(static_cast<size_t>(index))->transform();
}

Transform* Transform::Find(const std::string& path) const {
  const Transform* current = this;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    // For "a/b" the first pass looks for a child named a, the next for one named b below it. Each
    // pass takes the first match and never goes back to try a sibling of the same name.
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    for (auto& child : current->sceneObject().children()) {
      if (child->name() == part) {
        next = &child->transform();
        break;
      }
    }
    if (!next) {
      return nullptr;
    }
    current = next;
    if (slash == std::string::npos) {
      return const_cast<Transform*>(current);
    }
    start = slash + 1;
  }
  return nullptr;
}

int Transform::GetSiblingIndex() const {
  SceneObject& object = sceneObject();
  auto& list = OwnerList(object);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == &object) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Transform::SetSiblingIndex(int index) {
  SceneObject& object = sceneObject();
  auto& list = OwnerList(object);
  int current = GetSiblingIndex();
  if (current < 0) {
    return;
  }
  int last = static_cast<int>(list.size()) - 1;
  // The index is the final position, so with 4 siblings it is held to 0 to 3. After the erase
  // below, 3 equals the list's size and inserts at the end.
  index = index < 0 ? 0 : (index > last ? last : index);
  auto owned = std::move(list[static_cast<size_t>(current)]);
  list.erase(list.begin() + current);
  list.insert(list.begin() + index, std::move(owned));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(std::numeric_limits<int>::max()); }

void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

bool Transform::IsChildOf(const Transform& ancestor) const {
  // Starts at this transform, so it counts as its own child; SetParent relies on that to refuse
  // itself as the new parent.
  for (const Transform* t = this; t; t = t->parent()) {
    if (t == &ancestor) {
      return true;
    }
  }
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  SceneObject& object = sceneObject();
  if (newParent == parent()) {
    return;
  }
  if (newParent && newParent->IsChildOf(*this)) {
    Log::Error("SetParent: " + object.name() + " cannot become a child of its own descendant " +
               newParent->sceneObject().name());
    return;
  }
  // World values and the active state depend on the parent chain, so they are read before the
  // object is moved.
  Vector3 worldPosition = position();
  Vector3 worldEuler = eulerAngles();
  Vector3 worldScale = lossyScale();
  bool wasActive = object.activeInHierarchy();

  // Fetched while the old links stand: a child has no scene pointer of its own and reaches the
  // scene through its parents.
  Scene& scene = object.scene();
  auto& from = OwnerList(object);
  std::unique_ptr<SceneObject> owned;
  for (auto it = from.begin(); it != from.end(); ++it) {
    if (it->get() == &object) {
      owned = std::move(*it);
      from.erase(it);
      break;
    }
  }
  if (newParent) {
    SceneObject& parentObject = newParent->sceneObject();
    object._parent = &parentObject;
    object._scene = nullptr;
    parentObject._children.push_back(std::move(owned));
  } else {
    object._parent = nullptr;
    object._scene = &scene;
    scene._roots.push_back(std::move(owned));
  }

  if (worldPositionStays) {
    SetPosition(worldPosition);
    // A world angle of 30 under a parent at 90 gives -60, stored as 300; a world scale of 3 under
    // a parent scale of 2 gives 1.5.
    Vector3 parentEuler = newParent ? newParent->eulerAngles() : Vector3{};
    SetLocalEulerAngles(worldEuler - parentEuler);
    Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3{1, 1, 1};
    SetLocalScale({SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                   SafeDivide(worldScale.z, parentScale.z)});
  }
  Changed();
  Runtime::Current().GetWorld().ActivationChanged(object, wasActive);
}

void Transform::SetLocalEulerAngles(Vector3 degrees) {
  _localEuler = {WrapDegrees(degrees.x), WrapDegrees(degrees.y), WrapDegrees(degrees.z)};
  Changed();
}

Vector3 Transform::position() const {
  Transform* p = parent();
  // Recursive: TransformPoint asks the parent for its own position, and so on up to the root.
  return p ? p->TransformPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(Vector3 world) {
  Transform* p = parent();
  SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

Vector3 Transform::eulerAngles() const {
  Transform* p = parent();
  if (!p) {
    return _localEuler;
  }
  Vector3 sum = p->eulerAngles() + _localEuler;
  return {WrapDegrees(sum.x), WrapDegrees(sum.y), WrapDegrees(sum.z)};
}

Vector3 Transform::lossyScale() const {
  Transform* p = parent();
  if (!p) {
    return _localScale;
  }
  Vector3 ps = p->lossyScale();
  return {ps.x * _localScale.x, ps.y * _localScale.y, ps.z * _localScale.z};
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 s = lossyScale();
  Vector3 scaled{local.x * s.x, local.y * s.y, local.z * s.z};
  // Scale, then turn, then move: with scale 2, angle 90 and position (10, 0, 0), the point (1, 0,
  // 0) becomes (2, 0, 0), (0, 2, 0) and (10, 2, 0).
  return position() + RotateZ(scaled, eulerAngles().z);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 s = lossyScale();
  // Undoes TransformPoint in reverse order: (10, 2, 0) in its example goes back through (0, 2, 0)
  // and (2, 0, 0) to (1, 0, 0).
  Vector3 unrotated = RotateZ(world - position(), -eulerAngles().z);
  return {SafeDivide(unrotated.x, s.x), SafeDivide(unrotated.y, s.y), SafeDivide(unrotated.z, s.z)};
}

void Transform::CopyLocalFrom(const Transform& other) {
  _localPosition = other._localPosition;
  _localEuler = other._localEuler;
  _localScale = other._localScale;
  Changed();
}

}  // namespace engine
