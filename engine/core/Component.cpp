/*
 * Forwards to the carrying SceneObject, so _sceneObject must be set before either call.
 */
#include "engine/core/Component.h"

#include "engine/core/SceneObject.h"

namespace engine {

Transform& Component::transform() const { return _sceneObject->transform(); }

const std::string& Component::name() const { return _sceneObject->name(); }

}  // namespace engine
