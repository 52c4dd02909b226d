/*
 * Passes changes of the enabled flag to the World and routine calls to the runtime's scheduler,
 * keeping only the flag here.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/World.h"

namespace engine {

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool enabled) {
  if (_enabled == enabled) {
    return;
  }
  // Stored first, so the World sees the new value when told.
  _enabled = enabled;
  Runtime::Current().GetWorld().EnabledChanged(*this);
}

bool Behaviour::isActiveAndEnabled() const { return _enabled && sceneObject().activeInHierarchy(); }

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  if (!sceneObject().activeInHierarchy() || destroyPending()) {
    Log::Warning("a routine could not be started because " + sceneObject().name() + " is inactive");
    return {};
  }
  // `this` is recorded as the owner, by which StopAllRoutines finds the routine again.
  return Runtime::Current().Routines().Start(this, std::move(routine));
}

void Behaviour::StopRoutine(const RoutineHandle& handle) { Runtime::Current().Routines().Stop(handle); }

void Behaviour::StopAllRoutines() { Runtime::Current().Routines().StopAll(this); }

}  // namespace engine
