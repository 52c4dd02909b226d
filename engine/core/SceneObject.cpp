/*
 * Creates, copies and finds scene objects, and reports their components and activation changes to
 * the World. Create adds an object as a root of the active scene; Instantiate starts from that,
 * moves the copy under its parent if one is given, and fills it through CopyInto, which calls
 * itself for the children. Scene lookups climb to the root first, since only a root carries a
 * scene pointer.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeName.h"
#include "engine/core/World.h"

namespace engine {

namespace {

World& TheWorld() { return Runtime::Current().GetWorld(); }

}  // namespace

void SceneObject::CopyInto(const SceneObject& original, SceneObject& copy) {
  const Transform& transform = original.transform();
  // A plain Transform needs no clone, since the copy was built with one; a derived type is cloned
  // and swapped in. The exact type test turns down a clone of a less derived type, and the copy
  // then keeps its plain Transform.
  if (typeid(transform) != typeid(Transform)) {
    std::unique_ptr<Component> clone = transform.Clone();
    if (auto* typed = dynamic_cast<Transform*>(clone.get()); typed && typeid(*typed) == typeid(transform)) {
      // Hands ownership from the Component pointer to the Transform pointer without deleting the
      // clone.
      clone.release();
      copy.ReplaceTransform(std::unique_ptr<Transform>(typed));
    }
  }
  // Must follow ReplaceTransform, which overwrites the clone's local values with those of the
  // transform it replaces.
  copy.transform().CopyLocalFrom(transform);
  // Starts at 1 because slot 0 holds the transform, handled above.
  for (size_t i = 1; i < original._components.size(); ++i) {
    const Component& component = *original._components[i];
    auto clone = component.Clone();
    if (!clone) {
      Log::Warning("Instantiate: " + DottedTypeName(typeid(component)) + " on " + original.name() +
                   " cannot be copied and was left out");
      continue;
    }
    copy.AttachComponent(std::move(clone));
  }
  for (auto& child : original._children) {
    SceneObject& childCopy = Create(child->name());
    childCopy._activeSelf = child->activeSelf();
    childCopy.transform().SetParent(&copy.transform(), false);
    CopyInto(*child, childCopy);
  }
}

SceneObject::SceneObject(std::string name) : _name(std::move(name)) {
  auto transform = std::make_unique<Transform>();
  transform->_sceneObject = this;
  Transform& ref = *transform;
  _components.push_back(std::move(transform));
  TheWorld().ComponentAttached(ref);
}

SceneObject::~SceneObject() = default;

SceneObject& SceneObject::Create(std::string name) {
  Scene& scene = Runtime::Current().Scenes().GetActiveScene();
  std::unique_ptr<SceneObject> object(new SceneObject(std::move(name)));
  object->_scene = &scene;
  SceneObject& ref = *object;
  scene._roots.push_back(std::move(object));
  return ref;
}

void SceneObject::Destroy(SceneObject& object) { TheWorld().QueueDestroy(object); }

void SceneObject::Destroy(Component& component) { TheWorld().QueueDestroy(component); }

SceneObject* SceneObject::Find(const std::string& name) {
  for (auto* transform : TheWorld().FindAll<Transform>(false)) {
    if (transform->sceneObject().name() == name) {
      return &transform->sceneObject();
    }
  }
  return nullptr;
}

SceneObject& SceneObject::Instantiate(const SceneObject& original, Transform* parent) {
  BuildScope scope;
  SceneObject& copy = Create(original.name());
  copy._activeSelf = original.activeSelf();
  if (parent) {
    copy.transform().SetParent(parent, false);
  }
  CopyInto(original, copy);
  return copy;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* object = this; object; object = object->_parent) {
    if (!object->_activeSelf) {
      return false;
    }
  }
  return true;
}

void SceneObject::SetActive(bool active) {
  if (_activeSelf == active) {
    return;
  }
  // Read before the flag changes, so the World gets the old state to compare with. Under an
  // inactive parent it is false whatever this object's own flag says.
  bool wasActive = activeInHierarchy();
  _activeSelf = active;
  TheWorld().ActivationChanged(*this, wasActive);
}

SceneObject& SceneObject::root() {
  SceneObject* object = this;
  while (object->_parent) {
    object = object->_parent;
  }
  return *object;
}

Scene& SceneObject::scene() const {
  const SceneObject* object = this;
  while (object->_parent) {
    object = object->_parent;
  }
  return *object->_scene;
}

void SceneObject::SetKeepAcrossScenes() {
  SceneObject& top = root();
  Scene& keep = Runtime::Current().Scenes().KeepScene();
  if (top._scene == &keep) {
    return;
  }
  auto& roots = top._scene->_roots;
  for (auto it = roots.begin(); it != roots.end(); ++it) {
    if (it->get() == &top) {
      // Only the root's owning pointer moves. Its descendants follow without being touched,
      // because scene() reads the scene from their root.
      keep._roots.push_back(std::move(*it));
      roots.erase(it);
      break;
    }
  }
  top._scene = &keep;
}

bool SceneObject::keptAcrossScenes() const {
  return &scene() == &Runtime::Current().Scenes().KeepScene();
}

void SceneObject::AttachComponent(std::unique_ptr<Component> component) {
  component->_sceneObject = this;
  Component& ref = *component;
  _components.push_back(std::move(component));
  TheWorld().ComponentAttached(ref);
}

void SceneObject::ReplaceTransform(std::unique_ptr<Transform> transform) {
  transform->_sceneObject = this;
  transform->CopyLocalFrom(*static_cast<Transform*>(_components.front().get()));
  // The old transform is unregistered while it still exists, because the assignment to slot 0
  // below destroys it. Its local values have been copied by then, and the new one is registered
  // once it is in place.
  TheWorld().Unregister(*_components.front());
  Transform& ref = *transform;
  _components.front() = std::move(transform);
  TheWorld().ComponentAttached(ref);
}

}  // namespace engine
