#pragma once
// Scene: a named set of root objects. The SceneManager holds the active scene and the keep
// scene, where objects marked to survive scene loads live. Main thread only.

#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return _name; }
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return _roots; }
  std::vector<SceneObject*> GetRootObjects() const;

 private:
  friend class SceneObject;
  friend class Transform;
  friend class World;
  friend class SceneManager;
  std::string _name;
  std::vector<std::unique_ptr<SceneObject>> _roots;
};

}  // namespace engine
