#pragma once
// Behaviour: a component with a lifecycle. Subclasses override what they need.
//
// The lifecycle, in the order the engine calls it (pinned by tests/engine/core/LifecycleTest):
//
//  Awake()      once, when the component first sits on an object that is active in the
//               hierarchy: at once inside AddComponent, or when the object (or an ancestor)
//               is switched on later. Inside a build scope (a scene being built, a template
//               being instantiated) Awake waits until the scope closes and then runs for every
//               component of the scope in creation order, so builders can set fields first.
//               Awake runs whether or not the behaviour is enabled.
//  OnEnable()   right after Awake when the behaviour is enabled, and again every time it
//               becomes enabled and active in the hierarchy.
//  Start()      once, in step 3 of the next frame, before the behaviour's first Update; only
//               for a behaviour that is enabled and active then (else it waits).
//  Update()     every frame in step 3, after all pending Starts, while the behaviour is enabled
//               and active in the hierarchy, in creation order. An object waiting to be
//               destroyed is no longer started, updated or found. On a real clock the loop
//               sleeps on a still screen: NextUpdateIn() says when an Update needs a frame.
//  OnDisable()  when it stops being enabled and active: enabled = false, the object or an
//               ancestor switched off, or before OnDestroy.
//  OnDestroy()  at the end of the frame in which Destroy() was called (or when its scene is
//               unloaded or the runtime ends), only for a behaviour whose Awake ran.
//
// Order within a hierarchy: set-up (Awake, OnEnable) walks parent first, children in index
// order, components of one object in creation order; teardown (OnDisable, OnDestroy) walks the
// same list in reverse. All of OnDisable for a destroyed subtree runs before any OnDestroy.
//
// Routines (engine/core/Routine.h) started on a behaviour belong to it: they end when its
// object is switched off in the hierarchy or destroyed. Starting one on an inactive object is
// refused with a warning. Disabling the behaviour alone does not stop them.
//
// A callback that throws is logged as an exception; the frame goes on.
// Main thread only.

#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {

class Behaviour : public Component {
 public:
  ~Behaviour() override;

  bool enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  // Enabled, on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Starts `routine` on this behaviour: it runs at once until its first wait, then is resumed
  // in step 4 of each frame whose wait is over. Returns an empty handle when refused.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // For NextUpdateIn(): this Update needs no frame of its own.
  static constexpr double kNoFrameNeeded = std::numeric_limits<double>::infinity();
  // When this behaviour's Update next needs a frame, in seconds of game time from now. A
  // real-clock Run() asks it after every frame while the behaviour is enabled and active and
  // its class overrides Update, and sleeps until the earliest answer (or an input, a post, a
  // routine due). 0, the default: every frame at the target rate, as a loop that never sleeps
  // gives it. kNoFrameNeeded: the Update only reacts to what frames that run anyway bring
  // (input, posted events, routines, other components' changes). Something in between: a
  // timer or an animation step that is due then.
  virtual double NextUpdateIn() const { return 0; }

 protected:
  Behaviour() = default;
  // A copy starts its own lifecycle; only `enabled` is copied.
  Behaviour(const Behaviour& other) : Component(other), _enabled(other._enabled) {}

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base Update marks the behaviour as one without an Update of its own.
  virtual void Update() { _updates = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class World;
  bool _enabled = true;
  bool _awoken = false;
  bool _enableCalled = false;  // OnEnable ran without a matching OnDisable yet
  bool _started = false;
  bool _updates = true;  // its class overrides Update (known after the first Update)
};

}  // namespace engine

#include "engine/core/SceneObject.h"
