#include "foundation/UXFunction.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"

using engine::Log;
using engine::SceneObject;

SceneObject& UXFunction::CreateSceneObject(const std::string& name, bool keepAcrossScenes) {
  SceneObject& object = SceneObject::Create(name);
  if (keepAcrossScenes) {
    SetKeepAcrossScenes(&object);
  }
  return object;
}

SceneObject& UXFunction::CreateSceneObject(const SceneObject& sceneObject, bool keepAcrossScenes) {
  SceneObject& copy = SceneObject::Instantiate(sceneObject);
  if (keepAcrossScenes) {
    SetKeepAcrossScenes(&copy);
  }
  return copy;
}

void UXFunction::SetKeepAcrossScenes(engine::Object* object) {
  if (!object) {
    return;
  }
  SceneObject* sceneObject = dynamic_cast<SceneObject*>(object);
  if (!sceneObject) {
    auto* component = dynamic_cast<engine::Component*>(object);
    if (!component) {
      return;
    }
    sceneObject = &component->sceneObject();
  }
  sceneObject->root().SetKeepAcrossScenes();
}

bool UXFunction::IsStreaming(std::string_view filePath) { return filePath.starts_with("http"); }

void UXFunction::ChangeShader(SceneObject* sceneObject, const std::string& shadeName) {
  if (!sceneObject) {
    return;
  }
  auto shader = engine::Shader::Find(shadeName);
  if (!shader) {
    Log::Error("Shader is null: " + shadeName);
    return;
  }
  auto material = engine::Material::Create(shader);
  if (!material) {
    Log::Error("Material is null.");
    return;
  }
  engine::Renderer* renderer = sceneObject->GetComponentInChildren<engine::SkinnedMeshRenderer>();
  if (!renderer) {
    Log::Warning("SkinnedMeshRenderer is null.");
    renderer = sceneObject->GetComponentInChildren<engine::MeshRenderer>();
    if (!renderer) {
      Log::Error("MeshRenderer is null.");
      return;
    }
  }
  renderer->SetMaterial(material);
}

std::shared_ptr<engine::Texture> UXFunction::LoadTexture(const std::string& filePath) {
  std::error_code ec;
  if (filePath.empty() || !std::filesystem::is_regular_file(filePath, ec)) {
    return nullptr;
  }
  std::ifstream in(filePath, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    return nullptr;
  }
  auto texture = engine::Texture::Create(2, 2);
  if (!texture->LoadImage(bytes)) {
    return nullptr;
  }
  return texture;
}
