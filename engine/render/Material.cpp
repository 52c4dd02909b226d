/*
 * Looks a value up among the material's own first and, for floats and colours, in the shader's
 * declared defaults next. _shader is never null, since Create and SetShader refuse null, so
 * lookups use it unchecked. Setters check neither name nor kind against the shader, and each kind
 * has its own map, so one name can hold a texture, a float and a colour at once.
 */
#include "engine/render/Material.h"

#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<Material> Material::Create(std::shared_ptr<Shader> shader) {
  if (!shader) {
    Log::Error("Material.Create: the shader is null");
    return nullptr;
  }
  return std::shared_ptr<Material>(new Material(std::move(shader)));
}

Material::Material(std::shared_ptr<Shader> shader) : _shader(std::move(shader)) {}

bool Material::SetShader(std::shared_ptr<Shader> shader) {
  if (!shader) {
    Log::Error("Material.SetShader: the shader is null");
    return false;
  }
  _shader = std::move(shader);
  return true;
}

bool Material::HasProperty(const std::string& name) const {
  return _shader->HasProperty(name) || _textures.contains(name) || _floats.contains(name) || _colors.contains(name);
}

// A declaration of another kind counts as none, so GetFloat on an unset colour property gives 0.
const ShaderProperty* Material::Declared(const std::string& name, ShaderPropertyType type) const {
  const ShaderProperty* property = _shader->FindProperty(name);
  return property && property->type == type ? property : nullptr;
}

void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> texture) {
  _textures[name] = std::move(texture);
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
  auto it = _textures.find(name);
  // A stored null reads like an unset slot, yet HasProperty counts it.
  return it == _textures.end() ? nullptr : it->second;
}

void Material::SetFloat(const std::string& name, float value) { _floats[name] = value; }

float Material::GetFloat(const std::string& name) const {
  if (auto it = _floats.find(name); it != _floats.end()) {
    return it->second;
  }
  const ShaderProperty* declared = Declared(name, ShaderPropertyType::Float);
  return declared ? declared->defaultFloat : 0.0f;
}

void Material::SetColor(const std::string& name, Color value) { _colors[name] = value; }

Color Material::GetColor(const std::string& name) const {
  if (auto it = _colors.find(name); it != _colors.end()) {
    return it->second;
  }
  const ShaderProperty* declared = Declared(name, ShaderPropertyType::Color);
  return declared ? declared->defaultColor : Color::Clear();
}

}  // namespace engine
