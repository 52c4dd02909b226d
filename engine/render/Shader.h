#pragma once
// Shader: a named description of how a material is drawn, with the properties it declares
// (their names, kinds and default values). Shaders come from a registry that holds the
// built-in ones and any registered later; a shader never changes after it is made, so the
// same std::shared_ptr<Shader> is shared by every material that uses it.
//
// Built-in shaders and their properties:
//   "Unlit/Texture"     _MainTex
//   "UI/Default"        _MainTex, _Color (white)
//   "Skybox/Panoramic"  _MainTex, _Color (white), _Exposure (1), _Rotation (0, degrees)
//   "Standard"          _MainTex, _Color (white), _Glossiness (0.5), _Metallic (0)
//
// Threads: any thread (the registry has its own mutex).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Result.h"

namespace engine {

class ShaderRegistry;

enum class ShaderPropertyType { Texture = 0, Color = 1, Float = 2 };

struct ShaderProperty {
  std::string name;
  ShaderPropertyType type = ShaderPropertyType::Float;
  float defaultFloat = 0;                // for Float properties
  Color defaultColor = Color::White();   // for Color properties
};

class Shader {
 public:
  // Any thread. The shader registered as `name` (exact, case-sensitive), or nullptr.
  static std::shared_ptr<Shader> Find(const std::string& name);
  // Any thread. Adds a shader to the registry. Fails for an empty or already registered name,
  // or for two properties of the same name.
  static Result<std::shared_ptr<Shader>> Register(std::string name, std::vector<ShaderProperty> properties);

  const std::string& name() const { return _name; }
  const std::vector<ShaderProperty>& properties() const { return _properties; }
  // The declared property called `name`, or nullptr.
  const ShaderProperty* FindProperty(const std::string& name) const;
  bool HasProperty(const std::string& name) const { return FindProperty(name) != nullptr; }

 private:
  friend class ShaderRegistry;
  Shader(std::string name, std::vector<ShaderProperty> properties);

  std::string _name;
  std::vector<ShaderProperty> _properties;
};

}  // namespace engine
