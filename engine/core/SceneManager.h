#pragma once
// SceneManager: scenes are registered by name with a builder function (our scene editor), and
// loaded by name as the only scene at the end of the frame. Objects marked to survive scene
// loads stay; every other object is destroyed before the new scene is built. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class World;

class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;

  SceneManager();
  ~SceneManager();

  // Registers (or replaces) the builder of scene `name`.
  void Register(const std::string& name, Builder builder);
  bool IsRegistered(const std::string& name) const;

  // Asks for scene `name` to be loaded at the end of this frame. An unknown name is logged as an
  // error and the current scene stays. A later request in the same frame wins.
  void LoadScene(const std::string& name);
  // The scene whose load is waiting for the end of the frame, if any.
  std::optional<std::string> pendingLoad() const { return _pending; }

  Scene& GetActiveScene() { return *_active; }
  // Where objects that survive scene loads live.
  Scene& KeepScene() { return *_keep; }
  // The active scene and the keep scene.
  std::vector<Scene*> LoadedScenes();

  // Called by the runtime at the end of the frame: loads a requested scene.
  void LoadPending();
  // Destroys every object of every scene (the runtime ending).
  void UnloadAll();

 private:
  void LoadNow(const std::string& name);
  // Destroys the roots of `scene`, last root first, with their lifecycle.
  static void DestroyRoots(Scene& scene, World& world);

  std::map<std::string, Builder> _builders;
  std::unique_ptr<Scene> _active;
  std::unique_ptr<Scene> _keep;
  std::optional<std::string> _pending;
};

}  // namespace engine
