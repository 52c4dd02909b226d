/*
 * Builds and tears down a scene and lists its roots as raw pointers, which the scene still owns.
 */
#include "engine/core/Scene.h"

#include "engine/core/SceneObject.h"

namespace engine {

Scene::Scene(std::string name) : _name(std::move(name)) {}

Scene::~Scene() = default;

std::vector<SceneObject*> Scene::GetRootObjects() const {
  std::vector<SceneObject*> roots;
  roots.reserve(_roots.size());
  for (auto& root : _roots) {
    roots.push_back(root.get());
  }
  return roots;
}

}  // namespace engine
