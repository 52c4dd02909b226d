/*
 * Keeps one process-wide table of shaders by name, which Find and Register use from any thread.
 * The first call that reaches the table builds it and fills it with the built-in shaders before
 * anyone can look in it. Register checks name and properties first, then lets the insertion decide
 * whether the name was free. Entries are not removed or replaced, so a name keeps its shader.
 */
#include "engine/render/Shader.h"

#include <map>
#include <mutex>
#include <set>

namespace engine {

namespace {

using Type = ShaderPropertyType;

const std::vector<std::pair<std::string, std::vector<ShaderProperty>>>& BuiltInShaders() {
  static const std::vector<std::pair<std::string, std::vector<ShaderProperty>>> shaders = {
      {"Unlit/Texture", {{"_MainTex", Type::Texture}}},
      {"UI/Default", {{"_MainTex", Type::Texture}, {"_Color", Type::Color}}},
      {"Skybox/Panoramic",
       {{"_MainTex", Type::Texture}, {"_Color", Type::Color}, {"_Exposure", Type::Float, 1.0f},
        {"_Rotation", Type::Float, 0.0f}}},
      {"Standard",
       {{"_MainTex", Type::Texture}, {"_Color", Type::Color}, {"_Glossiness", Type::Float, 0.5f},
        {"_Metallic", Type::Float, 0.0f}}},
  };
  return shaders;
}

// Insertion fails at the first repeat: for _A, _B, _A the third one returns false.
bool NamesUnique(const std::vector<ShaderProperty>& properties) {
  std::set<std::string> names;
  for (const auto& property : properties) {
    if (!names.insert(property.name).second) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The registry: every shader by name, seeded with the built-in ones on first use.
class ShaderRegistry {
 public:
  // A function-local static is built once even when threads race to the first call.
  static ShaderRegistry& Get() {
    static ShaderRegistry registry;
    return registry;
  }

  // Shader's constructor is private and open to this class as a friend; std::make_shared could not
  // call it.
  static std::shared_ptr<Shader> Make(std::string name, std::vector<ShaderProperty> properties) {
    return std::shared_ptr<Shader>(new Shader(std::move(name), std::move(properties)));
  }

  std::shared_ptr<Shader> Find(const std::string& name) {
    std::lock_guard lock(_mutex);
    auto it = _shaders.find(name);
    return it == _shaders.end() ? nullptr : it->second;
  }

  // False when the name is taken.
  bool Add(const std::shared_ptr<Shader>& shader) {
    // Lookup and insertion are one step under the lock: of two threads adding the same name, one
    // gets true.
    std::lock_guard lock(_mutex);
    return _shaders.emplace(shader->name(), shader).second;
  }

 private:
  ShaderRegistry() {
    for (const auto& [name, properties] : BuiltInShaders()) {
      Add(Make(name, properties));
    }
  }

  std::mutex _mutex;  // guards _shaders
  std::map<std::string, std::shared_ptr<Shader>> _shaders;
};

Shader::Shader(std::string name, std::vector<ShaderProperty> properties)
    : _name(std::move(name)), _properties(std::move(properties)) {}

std::shared_ptr<Shader> Shader::Find(const std::string& name) { return ShaderRegistry::Get().Find(name); }

Result<std::shared_ptr<Shader>> Shader::Register(std::string name, std::vector<ShaderProperty> properties) {
  if (name.empty()) {
    return Failure{"a shader needs a name"};
  }
  if (!NamesUnique(properties)) {
    return Failure{"shader \"" + name + "\" declares a property twice"};
  }
  auto shader = ShaderRegistry::Make(name, std::move(properties));
  if (!ShaderRegistry::Get().Add(shader)) {
    return Failure{"a shader called \"" + name + "\" is already registered"};
  }
  return shader;
}

// The pointer leads into the shader's own list and lasts as long as the shader.
const ShaderProperty* Shader::FindProperty(const std::string& name) const {
  for (const auto& property : _properties) {
    if (property.name == name) {
      return &property;
    }
  }
  return nullptr;
}

}  // namespace engine
