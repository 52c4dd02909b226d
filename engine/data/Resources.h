#pragma once
// Resources: what is packaged with the app. Files live under a root folder (set from the
// command line, or found next to the binary) and are named by resource paths without file
// extension ("Sample/trailer" is <root>/Sample/trailer.mp4). Loaders per type turn a file into
// an asset; templates are scene-object builders registered by name and instantiated into the
// active scene. Main thread only, except Root/FindFile, which are any thread once set up.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/Log.h"

namespace engine {

class SceneObject;
class Transform;

// A packaged scene-object template: a name and the builder that fills a new root object.
struct Prefab {
  std::string name;
  std::function<void(SceneObject& root)> build;
};

class Resources {
 public:
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& Root();
  // The resource folder of an installed or built app: <folder of the executable>/../share/tovikmoor.
  static std::filesystem::path DefaultRoot();

  // The file behind `resourcePath`: the path itself when it names a file, else the first file
  // (in name order) whose name is the last path part followed by an extension. Paths that leave
  // the root (absolute, or with "..") are refused.
  static std::optional<std::filesystem::path> FindFile(std::string_view resourcePath);

  template <class T>
  using Loader = std::function<std::shared_ptr<T>(const std::filesystem::path& file, std::string_view resourcePath)>;
  template <class T>
  static void RegisterLoader(Loader<T> loader);
  // The asset at `resourcePath`, or nullptr (logged) when there is no file or no loader.
  template <class T>
  static std::shared_ptr<T> Load(std::string_view resourcePath);

  static void RegisterTemplate(const std::string& name, std::function<void(SceneObject& root)> build);
  // The template called `name`, or nullptr (logged) when none is registered.
  static std::shared_ptr<const Prefab> LoadTemplate(const std::string& name);
  // A new object built from `prefab`, named "<last name part>(Clone)", as a root of the active
  // scene or under `parent`. Awake of its components runs after the whole build.
  static SceneObject& Instantiate(const Prefab& prefab, Transform* parent = nullptr);
  // Forgets templates and loaders (tests).
  static void Clear();

 private:
  using AnyLoader = std::function<std::shared_ptr<void>(const std::filesystem::path&, std::string_view)>;
  static std::map<std::type_index, AnyLoader>& Loaders();
};

template <class T>
void Resources::RegisterLoader(Loader<T> loader) {
  Loaders()[std::type_index(typeid(T))] = [loader = std::move(loader)](const std::filesystem::path& file,
                                                                     std::string_view resourcePath) {
    return std::static_pointer_cast<void>(loader(file, resourcePath));
  };
}

template <class T>
std::shared_ptr<T> Resources::Load(std::string_view resourcePath) {
  auto it = Loaders().find(std::type_index(typeid(T)));
  if (it == Loaders().end()) {
    Log::Error("Resources.Load: no loader for the type of " + std::string(resourcePath));
    return nullptr;
  }
  auto file = FindFile(resourcePath);
  if (!file) {
    Log::Error("Resources.Load: no resource at " + std::string(resourcePath));
    return nullptr;
  }
  return std::static_pointer_cast<T>(it->second(*file, resourcePath));
}

}  // namespace engine
