/*
 * Drives behaviours from attachment to teardown and carries out deferred destroys. An attached
 * component enters creation-ordered lists; a behaviour then gets Awake and OnEnable at once, when
 * the outermost build ends, or when its object becomes active. StartAndUpdate runs the per-frame
 * callbacks, and FlushDestroys disables, destroys, unregisters and frees what was queued. Flags on
 * the behaviour record the stage it has reached, so asking for a transition twice runs it once.
 * Callbacks may change the tree, hence the weak references, snapshots and nulled slots.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <utility>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeName.h"

namespace engine {

World::~World() = default;

// Exceptions end here, so a callback that throws does not keep the caller from going on to the
// next behaviour. The stage flags are set before the call and stay set after a throw.
void World::Guarded(Behaviour& behaviour, void (Behaviour::*callback)(), const char* what) {
  try {
    (behaviour.*callback)();
  } catch (const std::exception& e) {
    Log::Error(std::string(what) + " of " + DottedTypeName(typeid(behaviour)) + " on " +
               behaviour.sceneObject().name() + " threw");
    Log::Exception(e);
  } catch (...) {
    Log::Error(std::string(what) + " of " + DottedTypeName(typeid(behaviour)) + " threw");
  }
}

// Pre-order: the object, then its children in index order.
void World::Collect(SceneObject& object, std::vector<Behaviour*>& out, bool activeOnly) {
  if (activeOnly && !object.activeSelf()) {
    return;
  }
  for (auto& component : object._components) {
    if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) {
      out.push_back(behaviour);
    }
  }
  for (auto& child : object._children) {
    Collect(*child, out, activeOnly);
  }
}

void World::ComponentAttached(Component& component) {
  _components.push_back(&component);
  auto* behaviour = dynamic_cast<Behaviour*>(&component);
  if (behaviour) {
    _behaviours.push_back(behaviour);
  }
  // A behaviour on an inactive object is only listed here; Activate awakens it once the object
  // becomes active.
  if (!behaviour || !component.sceneObject().activeInHierarchy()) {
    return;
  }
  if (building()) {
    _pendingAwake.push_back(behaviour);
  } else {
    Awaken(*behaviour);
  }
}

void World::EndBuild() {
  // With two scopes open, the first call brings the depth from 2 to 1 and returns; the second
  // reaches 0 and goes on. A call with no scope open does nothing.
  if (_buildDepth == 0 || --_buildDepth > 0) {
    return;
  }
  // Moved to weak references and cleared first: an Awake may free a later entry, or open a build
  // of its own that fills and drains the list again.
  std::vector<Ref<Behaviour>> pending(_pendingAwake.begin(), _pendingAwake.end());
  _pendingAwake.clear();
  for (auto& ref : pending) {
    Behaviour* behaviour = ref.get();
    if (behaviour && !behaviour->_awoken && !behaviour->destroyPending() &&
        behaviour->sceneObject().activeInHierarchy()) {
      Awaken(*behaviour);
    }
  }
}

void World::Awaken(Behaviour& behaviour) {
  if (behaviour._awoken) {
    return;
  }
  // Set before the callback, so that an Awake which leads back here does not run a second time.
  behaviour._awoken = true;
  Ref<Behaviour> alive(behaviour);
  Guarded(behaviour, &Behaviour::Awake, "Awake");
  // Awake may have destroyed the behaviour, disabled it or deactivated its object, so all three
  // are checked before OnEnable.
  if (alive && behaviour._enabled && behaviour.sceneObject().activeInHierarchy()) {
    Enable(behaviour);
  }
}

// `_enableCalled` pairs the callbacks: OnDisable runs only after an OnEnable, and neither runs
// twice in a row.
void World::Enable(Behaviour& behaviour) {
  if (behaviour._enableCalled) {
    return;
  }
  behaviour._enableCalled = true;
  Guarded(behaviour, &Behaviour::OnEnable, "OnEnable");
}

void World::Disable(Behaviour& behaviour) {
  if (!behaviour._enableCalled) {
    return;
  }
  behaviour._enableCalled = false;
  Guarded(behaviour, &Behaviour::OnDisable, "OnDisable");
}

void World::Activate(SceneObject& object) {
  std::vector<Behaviour*> list;
  // Children switched off themselves are skipped with their subtrees; they stay inactive although
  // their parent is now active.
  Collect(object, list, true);
  std::vector<Ref<Behaviour>> refs(list.begin(), list.end());
  for (auto& ref : refs) {
    Behaviour* behaviour = ref.get();
    if (!behaviour || !behaviour->sceneObject().activeInHierarchy()) {
      continue;  // a callback before it changed the tree
    }
    if (!behaviour->_awoken) {
      if (building()) {
        _pendingAwake.push_back(behaviour);
      } else {
        Awaken(*behaviour);
      }
    } else if (behaviour->_enabled) {
      Enable(*behaviour);
    }
  }
}

void World::Deactivate(SceneObject& object) {
  std::vector<Behaviour*> list;
  // Inactive objects are included because `object` itself may already be switched off, where an
  // active-only walk would stop at once. Disable ignores behaviours that were not enabled.
  Collect(object, list, false);
  // Reverse of the activation order: children are disabled before their parents.
  std::vector<Ref<Behaviour>> refs(list.rbegin(), list.rend());
  for (auto& ref : refs) {
    if (Behaviour* behaviour = ref.get()) {
      Runtime::Current().Routines().StopAll(behaviour);
      Disable(*behaviour);
    }
  }
}

// `wasActive` must be read before the change, since only the new state can be seen here. An object
// switched on under an inactive parent compares false with false and gets no callbacks.
void World::ActivationChanged(SceneObject& object, bool wasActive) {
  bool nowActive = object.activeInHierarchy();
  if (wasActive == nowActive) {
    return;
  }
  if (nowActive) {
    Activate(object);
  } else {
    Deactivate(object);
  }
}

void World::EnabledChanged(Behaviour& behaviour) {
  // Nothing is lost by returning early: Awaken and Activate read `_enabled` themselves when their
  // turn comes.
  if (!behaviour._awoken || !behaviour.sceneObject().activeInHierarchy()) {
    return;
  }
  if (behaviour._enabled) {
    Enable(behaviour);
  } else {
    Disable(behaviour);
  }
}

// Flags the whole subtree at queue time, so searches and updates pass over it at once, although
// its memory stays until the flush.
void World::MarkPending(SceneObject& object) {
  for (auto& component : object.components()) {
    component->_destroyPending = true;
  }
  for (auto& child : object.children()) {
    child->_destroyPending = true;
    MarkPending(*child);
  }
}

void World::QueueDestroy(SceneObject& object) {
  if (object._destroyPending) {
    return;
  }
  object._destroyPending = true;
  MarkPending(object);
  _destroyObjects.emplace_back(object);
}

void World::QueueDestroy(Component& component) {
  if (dynamic_cast<Transform*>(&component)) {
    Log::Error("Destroy: the Transform of " + component.sceneObject().name() +
               " cannot be destroyed alone; destroy the object instead");
    return;
  }
  if (component._destroyPending) {
    return;
  }
  component._destroyPending = true;
  _destroyComponents.emplace_back(component);
}

// Slots are nulled, not erased, because StartAndUpdate may be walking the list by index and an
// erase would shift later behaviours under it. Compact closes the gaps afterwards.
void World::Unregister(Component& component) {
  auto it = std::find(_components.begin(), _components.end(), &component);
  if (it != _components.end()) {
    *it = nullptr;
    _needsCompact = true;
  }
  auto* behaviour = dynamic_cast<Behaviour*>(&component);
  if (!behaviour) {
    return;
  }
  if (auto found = std::find(_behaviours.begin(), _behaviours.end(), behaviour); found != _behaviours.end()) {
    *found = nullptr;
  }
  std::erase(_pendingAwake, behaviour);
}

void World::DestroyNow(std::unique_ptr<SceneObject> object) {
  if (!object) {
    return;
  }
  std::vector<Behaviour*> list;
  Collect(*object, list, false);
  std::reverse(list.begin(), list.end());
  auto& routines = Runtime::Current().Routines();
  // OnDisable runs over the entire subtree before the first OnDestroy, children first, so an
  // OnDisable can still reach behaviours that have not been torn down.
  for (auto* behaviour : list) {
    routines.StopAll(behaviour);
    Disable(*behaviour);
  }
  for (auto* behaviour : list) {
    routines.StopAll(behaviour);  // a routine started by OnDisable
    if (behaviour->_awoken) {
      // Cleared first, so OnDestroy cannot run twice, and is skipped for a behaviour that was
      // never awakened.
      behaviour->_awoken = false;
      Guarded(*behaviour, &Behaviour::OnDestroy, "OnDestroy");
    }
  }
  std::vector<SceneObject*> objects{object.get()};
  // The vector grows while it is walked, so the loop uses an index: push_back may invalidate
  // iterators. Components that are not behaviours are in the lists too and must leave them before
  // the memory goes.
  for (size_t i = 0; i < objects.size(); ++i) {
    for (auto& component : objects[i]->_components) {
      Unregister(*component);
    }
    for (auto& child : objects[i]->_children) {
      objects.push_back(child.get());
    }
  }
  object.reset();
}

void World::StartAndUpdate() {
  size_t count = _behaviours.size();  // behaviours added now start next frame
  for (size_t i = 0; i < count; ++i) {
    Behaviour* behaviour = _behaviours[i];
    if (behaviour && !behaviour->_started && behaviour->_awoken && !behaviour->destroyPending() &&
        behaviour->isActiveAndEnabled()) {
      behaviour->_started = true;
      Guarded(*behaviour, &Behaviour::Start, "Start");
    }
  }
  // A separate pass, so the Starts of this frame have run before its first Update. Conditions are
  // tested again because a Start may have disabled or destroyed others.
  for (size_t i = 0; i < count && i < _behaviours.size(); ++i) {
    Behaviour* behaviour = _behaviours[i];
    if (behaviour && behaviour->_started && !behaviour->destroyPending() &&
        behaviour->isActiveAndEnabled()) {
      Guarded(*behaviour, &Behaviour::Update, "Update");
    }
  }
}

double World::NextUpdateIn() const {
  double next = Behaviour::kNoFrameNeeded;
  for (Behaviour* behaviour : _behaviours) {
    if (!behaviour || !behaviour->_awoken || behaviour->destroyPending() || !behaviour->isActiveAndEnabled()) {
      continue;
    }
    if (!behaviour->_started) {
      return 0;
    }
    if (behaviour->_updates) {
      next = std::min(next, behaviour->NextUpdateIn());
      // Nothing can be due sooner than now, so the search ends. With answers of 2.0 and 0.5
      // seconds it would go on and return 0.5.
      if (next <= 0) {
        return 0;
      }
    }
  }
  return next;
}

namespace {
// Takes `object` out of the list that owns it.
std::unique_ptr<SceneObject> Detach(SceneObject& object, std::vector<std::unique_ptr<SceneObject>>& list) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == &object) {
      auto owned = std::move(*it);
      list.erase(it);
      return owned;
    }
  }
  return nullptr;
}
}  // namespace

void World::FlushDestroys() {
  // OnDisable and OnDestroy may queue more destroys, so rounds repeat until both queues are empty.
  // Each round takes the queues away first, which keeps such additions from disturbing the loops
  // below.
  while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
    std::vector<Ref<Component>> components = std::exchange(_destroyComponents, {});
    std::vector<Ref<SceneObject>> objects = std::exchange(_destroyObjects, {});
    for (auto& ref : components) {
      Component* component = ref.get();
      if (!component) {
        continue;
      }
      SceneObject& owner = component->sceneObject();
      if (auto* behaviour = dynamic_cast<Behaviour*>(component)) {
        Runtime::Current().Routines().StopAll(behaviour);
        Disable(*behaviour);
        if (behaviour->_awoken) {
          behaviour->_awoken = false;
          Guarded(*behaviour, &Behaviour::OnDestroy, "OnDestroy");
        }
      }
      // Must come before the erase, which frees the component and would leave its address in the
      // lists.
      Unregister(*component);
      std::erase_if(owner._components, [&](auto& c) { return c.get() == component; });
    }
    for (auto& ref : objects) {
      SceneObject* object = ref.get();
      if (!object) {
        continue;  // went with an ancestor
      }
      auto& list = object->_parent ? object->_parent->_children : object->scene()._roots;
      // Detached first, so the object is no longer among its siblings or roots while its teardown
      // callbacks run.
      DestroyNow(Detach(*object, list));
    }
  }
  Compact();
}

void World::Compact() {
  if (!_needsCompact) {
    return;
  }
  std::erase(_components, nullptr);
  std::erase(_behaviours, nullptr);
  _needsCompact = false;
}

// Both ends look up the current runtime, so the same one must be current when the scope closes, or
// the build depths no longer balance.
BuildScope::BuildScope() { Runtime::Current().GetWorld().BeginBuild(); }

BuildScope::~BuildScope() { Runtime::Current().GetWorld().EndBuild(); }

}  // namespace engine
