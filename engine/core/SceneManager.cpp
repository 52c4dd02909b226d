/*
 * Changes scenes in two steps: LoadScene only notes a registered name, and LoadPending later
 * destroys the old roots, makes an empty scene and runs the builder on it. A load leaves the keep
 * scene alone; UnloadAll empties both.
 */
#include "engine/core/SceneManager.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

SceneManager::SceneManager()
    : _active(std::make_unique<Scene>("")), _keep(std::make_unique<Scene>("KeepAcrossScenes")) {}

SceneManager::~SceneManager() = default;

void SceneManager::Register(const std::string& name, Builder builder) { _builders[name] = std::move(builder); }

bool SceneManager::IsRegistered(const std::string& name) const { return _builders.count(name) > 0; }

void SceneManager::LoadScene(const std::string& name) {
  if (!IsRegistered(name)) {
    Log::Error("Scene \"" + name + "\" cannot be loaded: no scene of that name is registered");
    return;
  }
  _pending = name;
}

std::vector<Scene*> SceneManager::LoadedScenes() { return {_active.get(), _keep.get()}; }

void SceneManager::LoadPending() {
  if (!_pending) {
    return;
  }
  // Cleared before loading, so a LoadScene call made by the builder is kept as a new request for
  // the next LoadPending.
  std::string name = *std::exchange(_pending, std::nullopt);
  LoadNow(name);
}

void SceneManager::DestroyRoots(Scene& scene, World& world) {
  while (!scene._roots.empty()) {
    // Taken off the list before it is destroyed; the list is tested afresh each pass, so roots
    // added meanwhile go too.
    auto last = std::move(scene._roots.back());
    scene._roots.pop_back();
    world.DestroyNow(std::move(last));
  }
}

void SceneManager::LoadNow(const std::string& name) {
  World& world = Runtime::Current().GetWorld();
  DestroyRoots(*_active, world);
  // Replaced before the builder runs, because SceneObject::Create adds roots to the active scene.
  _active = std::make_unique<Scene>(name);
  auto builder = _builders.at(name);  // a copy: the builder may register scenes
  BuildScope scope;
  builder(*_active);
}

void SceneManager::UnloadAll() {
  World& world = Runtime::Current().GetWorld();
  DestroyRoots(*_active, world);
  DestroyRoots(*_keep, world);
}

}  // namespace engine
