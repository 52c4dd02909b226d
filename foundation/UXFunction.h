#pragma once
// UXFunction: static helpers over scene objects, textures and materials that the playback core
// and the screens share. The class holds no state. Everything but IsStreaming touches engine
// objects and is main thread only; IsStreaming is any thread.

#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Object;
class SceneObject;
class Texture;
}  // namespace engine

class UXFunction {
 public:
  UXFunction() = delete;

  // A new, empty root object called `name`; with `keepAcrossScenes` it survives scene loads.
  static engine::SceneObject& CreateSceneObject(const std::string& name, bool keepAcrossScenes = true);
  // A copy of `sceneObject` with its children and components.
  static engine::SceneObject& CreateSceneObject(const engine::SceneObject& sceneObject, bool keepAcrossScenes = true);
  // Marks the root of the hierarchy of `object` (a scene object, or a component's object) to
  // survive scene loads; anything else, or nullptr, is ignored.
  static void SetKeepAcrossScenes(engine::Object* object);

  // True when `filePath` begins with "http" (letter case matters): both web schemes count.
  static bool IsStreaming(std::string_view filePath);
  static bool IsStreaming(const char* filePath) { return filePath && IsStreaming(std::string_view(filePath)); }
  static bool IsStreaming(std::nullptr_t) { return false; }

  // Gives the first skinned mesh renderer (else mesh renderer) of the object or its active
  // descendants a new material that uses shader `shadeName`; logs and returns at the first
  // missing piece.
  static void ChangeShader(engine::SceneObject* sceneObject, const std::string& shadeName);

  // A texture decoded from the image file at `filePath`, or nullptr when there is no such file
  // or its bytes are not an image.
  static std::shared_ptr<engine::Texture> LoadTexture(const std::string& filePath);
};
