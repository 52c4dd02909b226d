#pragma once
// SceneObject: a named node of a scene. It owns its children and its components; its first
// component is always its Transform. Objects are created as roots of the active scene, moved
// with Transform::SetParent, and destroyed at the end of the frame (Destroy). The lifecycle of
// their behaviours is written down in engine/core/Behaviour.h. Main thread only.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class Behaviour;

// Components list the companions they need with `using RequiredComponents =
// ComponentList<A, B>;`; AddComponent adds any that are missing first.
template <class... Ts>
struct ComponentList {};

class SceneObject : public Object {
 public:
  // Creates an empty root object in the active scene.
  static SceneObject& Create(std::string name = "New Object");
  // Queues the object (with its children and components) for destruction at the end of the
  // frame. Destroying twice is harmless.
  static void Destroy(SceneObject& object);
  // Queues one component for destruction at the end of the frame; a Transform cannot be
  // destroyed alone (logged).
  static void Destroy(Component& component);
  // The first active object called `name` among the loaded scenes, in creation order.
  static SceneObject* Find(const std::string& name);
  // A copy of `original` with its children and copyable components (see Component::Clone),
  // as a root of the active scene (or under `parent`). Awake of the copies runs after the
  // whole copy is built.
  static SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr);

  ~SceneObject() override;

  const std::string& name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  bool activeSelf() const { return _activeSelf; }
  bool activeInHierarchy() const;
  // Switches the object on or off; the behaviours below it are enabled or disabled as the
  // lifecycle says.
  void SetActive(bool active);

  Transform& transform() const { return *static_cast<Transform*>(_components.front().get()); }
  SceneObject* parent() const { return _parent; }
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return _children; }
  SceneObject& root();
  Scene& scene() const;

  // Marks the root of this object's hierarchy to survive scene loads.
  void SetKeepAcrossScenes();
  bool keptAcrossScenes() const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  // This object first, then its descendants depth-first in index order; inactive objects are
  // skipped unless `includeInactive`.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

 private:
  friend class World;
  friend class Transform;
  friend class Scene;
  friend class SceneManager;

  explicit SceneObject(std::string name);
  void AttachComponent(std::unique_ptr<Component> component);
  static void CopyInto(const SceneObject& original, SceneObject& copy);
  void ReplaceTransform(std::unique_ptr<Transform> transform);
  template <class T>
  void AddRequired();
  template <class... Ts>
  void AddRequiredList(ComponentList<Ts...>*);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  std::string _name;
  bool _activeSelf = true;
  SceneObject* _parent = nullptr;
  Scene* _scene = nullptr;  // set on roots; children use their root's
  std::vector<std::unique_ptr<SceneObject>> _children;
  std::vector<std::unique_ptr<Component>> _components;
};

// ---- templates ----

template <class T, class... Args>
T& SceneObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a component type");
  if constexpr (std::is_base_of_v<Transform, T>) {
    if (auto* existing = dynamic_cast<T*>(_components.front().get())) {
      return *existing;
    }
    auto transform = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *transform;
    ReplaceTransform(std::move(transform));
    return ref;
  } else {
    AddRequired<T>();
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    AttachComponent(std::move(component));
    return ref;
  }
}

template <class T>
void SceneObject::AddRequired() {
  if constexpr (requires { typename T::RequiredComponents; }) {
    AddRequiredList(static_cast<typename T::RequiredComponents*>(nullptr));
  }
}

template <class... Ts>
void SceneObject::AddRequiredList(ComponentList<Ts...>*) {
  ((GetComponent<Ts>() ? void() : void(AddComponent<Ts>())), ...);
}

template <class T>
T* SceneObject::GetComponent() const {
  for (auto& component : _components) {
    if (auto* typed = dynamic_cast<T*>(component.get()); typed && !component->destroyPending()) {
      return typed;
    }
  }
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
  std::vector<T*> found;
  for (auto& component : _components) {
    if (auto* typed = dynamic_cast<T*>(component.get()); typed && !component->destroyPending()) {
      found.push_back(typed);
    }
  }
  return found;
}

template <class T>
void SceneObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy()) {
    return;
  }
  for (auto* typed : GetComponents<T>()) {
    out.push_back(typed);
    if (firstOnly) {
      return;
    }
  }
  for (auto& child : _children) {
    child->CollectInChildren(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) {
      return;
    }
  }
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<T*> found;
  CollectInChildren(found, includeInactive, true);
  return found.empty() ? nullptr : found.front();
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> found;
  CollectInChildren(found, includeInactive, false);
  return found;
}

template <class T>
T* Component::GetComponent() const {
  return _sceneObject->GetComponent<T>();
}

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return _sceneObject->GetComponentInChildren<T>(includeInactive);
}

template <class T>
std::vector<T*> Component::GetComponents() const {
  return _sceneObject->GetComponents<T>();
}

}  // namespace engine
