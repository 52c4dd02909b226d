// Renderers: material slots, and copies made by SceneObject::Instantiate.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

using namespace engine;

namespace {

using Materials = std::vector<std::shared_ptr<Material>>;

// Each test gets a fresh fixture, and so its own runtime, built before the body creates any scene
// objects. Objects and components are held by reference or plain pointer in the tests, which do
// not own them.
class RendererTest : public ::testing::Test {
 protected:
  // Every call gives a separate material on the same shader, so comparing pointers is enough to
  // tell which slot holds which one.
  std::shared_ptr<Material> NewMaterial() { return Material::Create(Shader::Find("Unlit/Texture")); }

  Runtime runtime{Runtime::Options{.manualClock = true}};
};

TEST_F(RendererTest, SetMaterialFillsTheFirstSlot) {
  auto& renderer = SceneObject::Create("screen").AddComponent<MeshRenderer>();
  EXPECT_EQ(renderer.material(), nullptr);
  EXPECT_EQ(renderer.materialCount(), 0u);

  auto a = NewMaterial(), b = NewMaterial(), c = NewMaterial(), d = NewMaterial();
  renderer.SetMaterial(a);  // an empty list gets one slot
  EXPECT_EQ(renderer.materials(), (Materials{a}));

  // The list form replaces every slot, while the single form below writes index 0 only: {a, b, c}
  // becomes {d, b, c}.
  renderer.SetMaterials({a, b, c});
  renderer.SetMaterial(d);  // only the first slot changes
  EXPECT_EQ(renderer.materials(), (Materials{d, b, c}));
  EXPECT_EQ(renderer.sharedMaterial(), d);

  Materials list = renderer.materials();
  list[1] = nullptr;  // a copy: the renderer keeps its own list
  EXPECT_EQ(renderer.materials(), (Materials{d, b, c}));

  // Emptying the list removes the slots themselves, and material() must then answer null instead
  // of reading a first slot that is gone.
  renderer.SetMaterials({});
  EXPECT_EQ(renderer.materialCount(), 0u);
  EXPECT_EQ(renderer.material(), nullptr);
}

TEST_F(RendererTest, InstantiateCopiesSlotsAndEnabledWithOwnLists) {
  auto& original = SceneObject::Create("model");
  auto& mesh = original.AddComponent<MeshRenderer>();
  auto a = NewMaterial(), b = NewMaterial();
  mesh.SetMaterials({a, b});
  mesh.SetEnabled(false);
  auto& child = SceneObject::Create("body");
  // Parented before the copy is made, because Instantiate reaches the child only through its
  // parent.
  child.transform().SetParent(&original.transform(), false);
  // Left at zero slots so that the copy shows the child's own state, not the two materials of its
  // parent.
  child.AddComponent<SkinnedMeshRenderer>();  // no material list

  SceneObject& copy = SceneObject::Instantiate(original);
  auto* copiedMesh = copy.GetComponent<MeshRenderer>();
  ASSERT_NE(copiedMesh, nullptr);
  EXPECT_NE(copiedMesh, &mesh);
  EXPECT_EQ(copiedMesh->materials(), (Materials{a, b}));  // the same shared materials
  EXPECT_FALSE(copiedMesh->enabled());
  auto* copiedSkin = copy.GetComponentInChildren<SkinnedMeshRenderer>(true);
  ASSERT_NE(copiedSkin, nullptr);
  EXPECT_EQ(copiedSkin->materialCount(), 0u);

  // Slot 0 is replaced in the copy only. The materials were shared, but the lists holding them are
  // separate, so the original still reads {a, b}.
  copiedMesh->SetMaterial(NewMaterial());
  EXPECT_EQ(mesh.materials(), (Materials{a, b}));
}

TEST_F(RendererTest, MeshAndSkinnedRenderersAreSiblingKinds) {
  auto& object = SceneObject::Create("figure");
  auto& skinned = object.AddComponent<SkinnedMeshRenderer>();
  // This lookup would find the skinned renderer if its type derived from MeshRenderer; the next
  // line shows that both still count as Renderer.
  EXPECT_EQ(object.GetComponentInChildren<MeshRenderer>(), nullptr);
  EXPECT_EQ(object.GetComponents<Renderer>(), (std::vector<Renderer*>{&skinned}));

  // With both kinds on one object, each lookup must pick out its own, which checks the separation
  // in the other direction too.
  auto& mesh = object.AddComponent<MeshRenderer>();
  EXPECT_EQ(object.GetComponentInChildren<SkinnedMeshRenderer>(), &skinned);
  EXPECT_EQ(object.GetComponentInChildren<MeshRenderer>(), &mesh);
}

}  // namespace
