#pragma once
// Material: a shader with values for its properties: textures by slot name, floats and
// colours. A material is a shared asset (std::shared_ptr): renderers and raw images hold the
// pointer, and a change to the material shows wherever it is used.
//
// A property that was never set reads as the shader's declared default, else as nothing
// (a null texture, 0, transparent black). HasProperty is true for every property the shader
// declares and for every property set on this material.
//
// Main thread only.

#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

class Material {
 public:
  static constexpr const char* kMainTexture = "_MainTex";
  static constexpr const char* kColor = "_Color";

  // Main thread only. A material with no values set; nullptr and a logged error for a null
  // shader.
  static std::shared_ptr<Material> Create(std::shared_ptr<Shader> shader);
  // Main thread only. A new material from `other`: the same shader and a copy of every value
  // (textures are shared assets, so both point at the same textures).
  Material(const Material& other) = default;
  Material& operator=(const Material&) = delete;

  const std::shared_ptr<Shader>& shader() const { return _shader; }
  // Keeps the values set so far; a null shader is refused (false, logged).
  bool SetShader(std::shared_ptr<Shader> shader);
  bool HasProperty(const std::string& name) const;

  void SetTexture(const std::string& name, std::shared_ptr<Texture> texture);
  std::shared_ptr<Texture> GetTexture(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  void SetColor(const std::string& name, Color value);
  Color GetColor(const std::string& name) const;

  // The "_MainTex" texture and the "_Color" colour.
  std::shared_ptr<Texture> mainTexture() const { return GetTexture(kMainTexture); }
  void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture(kMainTexture, std::move(texture)); }
  Color color() const { return GetColor(kColor); }
  void SetColor(Color value) { SetColor(kColor, value); }

  std::string name;

 private:
  explicit Material(std::shared_ptr<Shader> shader);
  // The shader's declaration of `name` when it has that kind, else nullptr.
  const ShaderProperty* Declared(const std::string& name, ShaderPropertyType type) const;

  std::shared_ptr<Shader> _shader;
  std::map<std::string, std::shared_ptr<Texture>> _textures;
  std::map<std::string, float> _floats;
  std::map<std::string, Color> _colors;
};

}  // namespace engine
