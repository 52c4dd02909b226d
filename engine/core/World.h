#pragma once
// World: the runtime's book of live objects. It keeps every component in creation order (the
// order of updates and searches), runs the lifecycle transitions of behaviours, holds build
// scopes and the queue of deferred destroys. Engine code uses it through SceneObject,
// Behaviour and the Find functions below. Main thread only.

#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"

namespace engine {

class Component;
class Behaviour;
class SceneObject;
class Scene;

class World {
 public:
  World() = default;
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Components in creation order (destroyed ones are removed at the end of the frame).
  template <class T>
  T* FindFirst(bool includeInactive) const;
  template <class T>
  std::vector<T*> FindAll(bool includeInactive) const;
  // FindAll into `out` (cleared first), keeping its storage: per-frame callers reuse one buffer.
  template <class T>
  void FindAllInto(std::vector<T*>& out, bool includeInactive) const;

  // Build scopes nest; Awake of components added inside waits until the outermost one closes.
  void BeginBuild() { ++_buildDepth; }
  void EndBuild();
  bool building() const { return _buildDepth > 0; }

  // Lifecycle entry points used by SceneObject.
  void ComponentAttached(Component& component);
  void ActivationChanged(SceneObject& object, bool wasActive);
  void EnabledChanged(Behaviour& behaviour);
  void QueueDestroy(SceneObject& object);
  void QueueDestroy(Component& component);
  void Unregister(Component& component);
  // Runs teardown for a subtree and frees it now (end of frame, scene unload).
  void DestroyNow(std::unique_ptr<SceneObject> object);

  // Step 3 of the frame.
  void StartAndUpdate();
  // Seconds of game time until an active, enabled behaviour needs a frame: 0 while one waits
  // for its Start, else the earliest NextUpdateIn() of those whose class overrides Update;
  // Behaviour::kNoFrameNeeded when none does.
  double NextUpdateIn() const;
  // Step 5 of the frame: every queued destroy.
  void FlushDestroys();
  bool tearingDown() const { return _tearingDown; }
  void SetTearingDown() { _tearingDown = true; }

 private:
  void Activate(SceneObject& object);
  void Deactivate(SceneObject& object);
  void Awaken(Behaviour& behaviour);
  void Enable(Behaviour& behaviour);
  void Disable(Behaviour& behaviour);
  void Compact();
  static void MarkPending(SceneObject& object);
  static void Collect(SceneObject& object, std::vector<Behaviour*>& out, bool activeOnly);
  static void Guarded(Behaviour& behaviour, void (Behaviour::*callback)(), const char* what);

  std::vector<Component*> _components;  // creation order; nullptr once unregistered
  // The behaviours among them, in the same order: the frame's Start, Update and deadline passes
  // walk these without a dynamic_cast per component (3 a component a frame took about a tenth
  // of the main thread during playback).
  std::vector<Behaviour*> _behaviours;
  std::vector<Behaviour*> _pendingAwake;
  // Weak: a queued target can go by another way first (its scene unloaded, the runtime ending).
  std::vector<Ref<SceneObject>> _destroyObjects;
  std::vector<Ref<Component>> _destroyComponents;
  int _buildDepth = 0;
  bool _needsCompact = false;
  bool _tearingDown = false;
};

// Opens a build scope for its lifetime (scene builders and template instantiation use it).
class BuildScope {
 public:
  BuildScope();
  ~BuildScope();
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;
};

// The first component of type T on an active loaded object, in creation order.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Runtime::Current().GetWorld().FindFirst<T>(includeInactive);
}

// Every component of type T on active loaded objects, in creation order.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return Runtime::Current().GetWorld().FindAll<T>(includeInactive);
}

}  // namespace engine

#include "engine/core/SceneObject.h"

namespace engine {

template <class T>
T* World::FindFirst(bool includeInactive) const {
  for (auto* component : _components) {
    if (!component || component->destroyPending()) {
      continue;
    }
    if (auto* typed = dynamic_cast<T*>(component);
        typed && (includeInactive || component->sceneObject().activeInHierarchy())) {
      return typed;
    }
  }
  return nullptr;
}

template <class T>
std::vector<T*> World::FindAll(bool includeInactive) const {
  std::vector<T*> found;
  FindAllInto(found, includeInactive);
  return found;
}

template <class T>
void World::FindAllInto(std::vector<T*>& found, bool includeInactive) const {
  found.clear();
  for (auto* component : _components) {
    if (!component || component->destroyPending()) {
      continue;
    }
    if (auto* typed = dynamic_cast<T*>(component);
        typed && (includeInactive || component->sceneObject().activeInHierarchy())) {
      found.push_back(typed);
    }
  }
}

}  // namespace engine
