#pragma once
// Component: a piece of behaviour or data carried by a SceneObject. The object owns its
// components; a component never outlives it. Main thread only.

#include <memory>
#include <vector>

#include "engine/core/Object.h"

#define ENGINE_CLONEABLE(Type) \
  std::unique_ptr<::engine::Component> Clone() const override { return std::make_unique<Type>(*this); }

namespace engine {

class SceneObject;
class Transform;

class Component : public Object {
 public:
  // The object that carries this component.
  SceneObject& sceneObject() const { return *_sceneObject; }
  Transform& transform() const;
  const std::string& name() const;

  // Same as the carrying object's functions of the same names (defined in SceneObject.h).
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponents() const;

  // A copy of this component for SceneObject::Instantiate, or nullptr when the type cannot be
  // copied. Types opt in with ENGINE_CLONEABLE(Type) in their class body; the copy shares
  // the original's references to other objects.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

 protected:
  Component() = default;
  Component(const Component& other) : Object(other) {}

 private:
  friend class SceneObject;
  friend class World;
  SceneObject* _sceneObject = nullptr;
};

}  // namespace engine
