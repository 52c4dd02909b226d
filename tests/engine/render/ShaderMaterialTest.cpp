// Shaders from the registry, and material properties: defaults from the shader, values set on
// the material, HasProperty, and "new material from this one".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// Keeps the order in which the shader lists its properties. Vectors compare element by element, so
// a test using this also fixes the order and allows no extra names.
std::vector<std::string> PropertyNames(const Shader& shader) {
  std::vector<std::string> names;
  for (const auto& property : shader.properties()) {
    names.push_back(property.name);
  }
  return names;
}

using Names = std::vector<std::string>;

TEST(Shader, FindGivesBuiltInShadersByExactNameOnly) {
  const std::pair<std::string, Names> builtIns[] = {
      {"Unlit/Texture", {"_MainTex"}},
      {"UI/Default", {"_MainTex", "_Color"}},
      {"Skybox/Panoramic", {"_MainTex", "_Color", "_Exposure", "_Rotation"}},
      {"Standard", {"_MainTex", "_Color", "_Glossiness", "_Metallic"}},
  };
  for (const auto& [name, properties] : builtIns) {
    auto shader = Shader::Find(name);
    // Stops the test here on null, since the lines below dereference the shader.
    ASSERT_NE(shader, nullptr) << name;
    EXPECT_EQ(shader->name(), name);
    EXPECT_EQ(PropertyNames(*shader), properties) << name;
    EXPECT_EQ(Shader::Find(name), shader) << "one shared instance per name";
  }
  // Near misses as well as a plain unknown: an empty name, other letter case and a trailing space.
  // A failed lookup gives null, not a substitute shader.
  for (const char* unknown : {"", "unlit/texture", "Unlit/Texture ", "Hidden/Nothing"}) {
    EXPECT_EQ(Shader::Find(unknown), nullptr) << '"' << unknown << '"';
  }
}

TEST(Shader, RegisterAddsAShaderAndRefusesClashes) {
  // The name must still be free when this runs, since a second registration of it is refused, as
  // shown further down. The third value of a property is its default, here 0.25.
  auto added = Shader::Register("Test/Tinted", {{"_MainTex", ShaderPropertyType::Texture},
                                                {"_Strength", ShaderPropertyType::Float, 0.25f}});
  ASSERT_TRUE(added.ok()) << added.error();
  EXPECT_EQ(Shader::Find("Test/Tinted"), added.value());

  // Names added at run time and built-in names are protected in the same way, whatever properties
  // the new declaration brings.
  EXPECT_EQ(Shader::Register("Test/Tinted", {}).error(), "a shader called \"Test/Tinted\" is already registered");
  EXPECT_EQ(Shader::Register("Standard", {}).error(), "a shader called \"Standard\" is already registered");
  EXPECT_EQ(Shader::Register("", {}).error(), "a shader needs a name");
  // The repeated "_A" has to be caught before the shader is stored: the lookup that follows finds
  // nothing, so a refused declaration leaves no trace under its name.
  EXPECT_EQ(Shader::Register("Test/Twice", {{"_A"}, {"_A"}}).error(),
            "shader \"Test/Twice\" declares a property twice");
  EXPECT_EQ(Shader::Find("Test/Twice"), nullptr);
}

// A getter answers with the value set on the material, else the shader's default, else an empty
// value for the type: 0, a clear colour or null. "_Exposure" reads 1 from the shader until 2.5 is
// set.
TEST(Material, PropertiesReadTheShaderDefaultsUntilSet) {
  auto material = Material::Create(Shader::Find("Skybox/Panoramic"));
  ASSERT_NE(material, nullptr);
  for (const char* declared : {"_MainTex", "_Color", "_Exposure", "_Rotation"}) {
    EXPECT_TRUE(material->HasProperty(declared)) << declared;
  }
  EXPECT_FALSE(material->HasProperty("_Tint"));
  EXPECT_FLOAT_EQ(material->GetFloat("_Exposure"), 1.0f);
  EXPECT_EQ(material->color(), Color::White());
  EXPECT_EQ(material->mainTexture(), nullptr);

  auto texture = Texture::Create(2, 2);
  material->SetFloat("_Exposure", 2.5f);
  material->SetMainTexture(texture);
  material->SetColor(Color(0.5f, 0.25f, 0, 1));
  EXPECT_FLOAT_EQ(material->GetFloat("_Exposure"), 2.5f);
  // Read back by property name to show that the main texture and colour setters write the ordinary
  // "_MainTex" and "_Color" entries.
  EXPECT_EQ(material->GetTexture("_MainTex"), texture);
  EXPECT_EQ(material->GetColor("_Color"), Color(0.5f, 0.25f, 0, 1));

  // Never declared nor set: nothing.
  EXPECT_FLOAT_EQ(material->GetFloat("_Unknown"), 0.0f);
  EXPECT_EQ(material->GetColor("_Unknown"), Color::Clear());
  EXPECT_EQ(material->GetTexture("_Unknown"), nullptr);
}

// This shader declares "_MainTex" alone, so the other three names exist only once the material
// itself is given a value for them, be it a colour, a float or a texture.
TEST(Material, HasPropertyCoversEverySetPropertyOfAnyKind) {
  auto material = Material::Create(Shader::Find("Unlit/Texture"));
  ASSERT_NE(material, nullptr);
  EXPECT_TRUE(material->HasProperty("_MainTex"));
  for (const char* name : {"_Color", "_Level", "_Mask"}) {
    EXPECT_FALSE(material->HasProperty(name)) << name;
  }
  material->SetColor(Color::Black());
  material->SetFloat("_Level", 3);
  // Setting null still counts as setting. Presence therefore depends on the entry being there, not
  // on the texture it holds.
  material->SetTexture("_Mask", nullptr);
  for (const char* name : {"_Color", "_Level", "_Mask"}) {
    EXPECT_TRUE(material->HasProperty(name)) << name;
  }
}

TEST(Material, ACopyHasItsOwnValuesAndSharesTextures) {
  auto original = Material::Create(Shader::Find("UI/Default"));
  auto texture = Texture::Create(2, 2);
  original->SetMainTexture(texture);
  original->SetFloat("_Level", 1);
  original->name = "Screen";

  // The copy constructor duplicates the table of values but only the pointer to the texture, so
  // both materials start with the same texture object and can then be changed apart.
  auto copy = std::make_shared<Material>(*original);
  EXPECT_EQ(copy->shader(), original->shader());
  EXPECT_EQ(copy->mainTexture(), texture);
  EXPECT_EQ(copy->name, "Screen");
  copy->SetFloat("_Level", 2);
  copy->SetMainTexture(nullptr);
  copy->SetColor(Color::Black());

  EXPECT_FLOAT_EQ(original->GetFloat("_Level"), 1);
  EXPECT_EQ(original->mainTexture(), texture);
  // The original never had a colour set, so it still reads white from the shader; the black given
  // to the copy stayed there.
  EXPECT_EQ(original->color(), Color::White());
}

TEST(Material, ANullShaderIsRefusedAndLogged) {
  // Has to exist before the first refused call, or that call's error would be missing from the
  // entries compared at the end.
  LogCapture log;
  EXPECT_EQ(Material::Create(nullptr), nullptr);
  auto material = Material::Create(Shader::Find("Standard"));
  // A refused change leaves the material usable with the shader it already had.
  EXPECT_FALSE(material->SetShader(nullptr));
  EXPECT_EQ(material->shader(), Shader::Find("Standard"));
  // Exactly two entries in call order, so the successful creation between the two refusals must
  // log nothing.
  EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{{LogLevel::Error, "Material.Create: the shader is null"},
                                                  {LogLevel::Error, "Material.SetShader: the shader is null"}}));
}

}  // namespace
