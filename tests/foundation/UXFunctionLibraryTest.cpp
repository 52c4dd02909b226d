// The UX function library: scene objects, sprites, materials, folders, size texts and the
// generic functions.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include "foundation/UXFunction.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Exercises helpers that walk scene hierarchies, make sprites, swap materials, delete folders,
// format byte counts and convert containers. The tests that need a scene or files share a fixture
// with a runtime and a temporary folder. The size text and generic tests use neither and stand
// alone. Several scene tests build a small tree holding both objects that must be affected and
// near misses, such as inactive children or other renderer types, then check both sides. Anything
// the log should receive is captured by an object made before the call.
class UXFunctionLibraryTest : public ::testing::Test {
 protected:
  // Creates an object and attaches it at once. Children are visited in the order of these calls,
  // which the depth-first search test relies on.
  SceneObject& Child(SceneObject& parent, const std::string& name) {
    SceneObject& child = SceneObject::Create(name);
    child.transform().SetParent(&parent.transform());
    return child;
  }
  // Gives a new material on each call, so two slots can be told apart by pointer and by texture
  // even when they use the same shader.
  static std::shared_ptr<Material> MaterialWithTexture(const char* shader, std::shared_ptr<Texture> texture) {
    auto material = Material::Create(Shader::Find(shader));
    material->SetMainTexture(std::move(texture));
    return material;
  }
  Runtime runtime{Runtime::Options{.manualClock = true}};
  testing_support::TempDir dir;
};

}  // namespace

// ---- scene objects ----

TEST_F(UXFunctionLibraryTest, FindBoneRecursiveReturnsTheFirstDepthFirstMatch) {
  auto& root = SceneObject::Create("Bone");  // the start itself is never compared
  auto& arm = Child(root, "Arm");
  auto& elbow = Child(arm, "Elbow");
  // This one is three levels down but inside the first child's subtree, so a depth-first walk
  // reaches it before the direct child made next. A breadth-first walk would return the other.
  auto& deep = Child(elbow, "Bone");
  Child(root, "Bone");  // shallower, but after Arm's subtree
  auto& hidden = Child(root, "Hidden");
  Child(hidden, "Tip");
  hidden.SetActive(false);

  EXPECT_EQ(UXFunction::FindBoneRecursive(&root.transform(), "Bone"), &deep);
  EXPECT_EQ(UXFunction::FindBoneRecursive(&root.transform(), "Tip")->name(), "Tip");  // inactive count
  EXPECT_EQ(UXFunction::FindBoneRecursive(&root.transform(), "bone"), nullptr);      // ordinal
  // The start has the searched name but no children, so nothing is found.
  EXPECT_EQ(UXFunction::FindBoneRecursive(&deep.transform(), "Bone"), nullptr);
  EXPECT_EQ(UXFunction::FindBoneRecursive(nullptr, "Bone"), nullptr);
}

TEST_F(UXFunctionLibraryTest, GetSceneObjectPathJoinsTheNamesFromTheRoot) {
  auto& canvas = SceneObject::Create("Canvas");
  auto& button = Child(Child(canvas, "Panel"), "Button");
  EXPECT_EQ(UXFunction::GetSceneObjectPath(button), "Canvas/Panel/Button");
  EXPECT_EQ(UXFunction::GetSceneObjectPath(canvas), "Canvas");
}

TEST_F(UXFunctionLibraryTest, IsActiveInHierarchyLooksOnlyAtTheAncestors) {
  auto& root = SceneObject::Create("root");
  auto& middle = Child(root, "middle");
  auto& leaf = Child(middle, "leaf");
  // Only the leaf is switched off at first, so a true result can only come from looking at its
  // ancestors.
  leaf.SetActive(false);
  EXPECT_TRUE(UXFunction::IsActiveInHierarchy(leaf));  // its own switch does not count
  root.SetActive(false);
  EXPECT_FALSE(UXFunction::IsActiveInHierarchy(leaf));
  // The root is switched off itself but has no ancestor that could be off, so the answer is still
  // true.
  EXPECT_TRUE(UXFunction::IsActiveInHierarchy(root));
}

TEST_F(UXFunctionLibraryTest, AppQuitAsksTheRuntimeToQuit) {
  // Quitting is only a request recorded in the runtime. The call returns, which is why the flag
  // and the exit code can be read afterwards.
  UXFunction::AppQuit();
  EXPECT_TRUE(runtime.quitRequested());
  EXPECT_EQ(runtime.exitCode(), 0);
}

// ---- sprites ----

TEST_F(UXFunctionLibraryTest, SpritesCoverTheWholeTextureFromTheBottomLeft) {
  // Width and height differ so that swapped sides would be noticed in the sprite's rectangle.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  std::string png = (dir / "art.png").string();
  ASSERT_EQ(IMG_SavePNG(surface, png.c_str()), 0);
  // SDL surfaces are released by hand, and the pixels are no longer needed once the file is
  // written.
  SDL_FreeSurface(surface);

  // Values other than the defaults are passed here, to show that they reach the sprite. The loop
  // below covers the defaults, 100 pixels per unit and the tight mesh.
  auto fromFile = UXFunction::LoadNewSprite(png, 50, SpriteMeshType::FullRect);
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(fromFile->rect(), Rect(0, 0, 64, 32));
  EXPECT_EQ(fromFile->pivot(), Vector2(0, 0));
  EXPECT_EQ(fromFile->pixelsPerUnit(), 50);
  EXPECT_EQ(fromFile->extrude(), 0u);
  EXPECT_EQ(fromFile->meshType(), SpriteMeshType::FullRect);

  auto texture = Texture::Create(8, 4);
  for (auto sprite : {UXFunction::LoadNewSprite(texture), UXFunction::ConvertTextureToSprite(texture)}) {
    ASSERT_NE(sprite, nullptr);
    // The sprite must refer to the very same texture object, not to a copy.
    EXPECT_EQ(sprite->texture(), texture);
    EXPECT_EQ(sprite->rect(), Rect(0, 0, 8, 4));
    EXPECT_EQ(sprite->pixelsPerUnit(), 100);
    EXPECT_EQ(sprite->meshType(), SpriteMeshType::Tight);
  }
}

TEST_F(UXFunctionLibraryTest, ASpriteOfAMissingFileIsRefusedByTheSpriteMaker) {
  // The capture has to exist before the call, or the error would be missed.
  LogCapture log;
  EXPECT_EQ(UXFunction::LoadNewSprite((dir / "missing.png").string()), nullptr);
  // Exactly one entry is allowed, so a missing file must not be reported twice on its way through
  // loading and sprite making.
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
}

// ---- materials ----

TEST_F(UXFunctionLibraryTest, ChangeMaterialFillsEverySlotOfActiveSkinnedRenderers) {
  auto first = Texture::Create(1, 1);
  auto last = Texture::Create(1, 1);
  auto& body = SceneObject::Create("body");
  auto& skinned = body.AddComponent<SkinnedMeshRenderer>();
  // The two slots have different textures, so the check below can tell which one ends up on the
  // shared replacement.
  skinned.SetMaterials({MaterialWithTexture("Standard", first), MaterialWithTexture("Standard", last)});
  auto& bare = Child(body, "bare").AddComponent<SkinnedMeshRenderer>();  // no material list
  auto& off = Child(body, "off");
  auto& inactive = off.AddComponent<SkinnedMeshRenderer>();
  // One material is shared by the inactive skinned renderer and the plain mesh renderer, the two
  // cases that must be left alone.
  auto untouched = MaterialWithTexture("Standard", first);
  inactive.SetMaterial(untouched);
  off.SetActive(false);
  auto& mesh = Child(body, "mesh").AddComponent<MeshRenderer>();
  mesh.SetMaterial(untouched);

  auto material = Material::Create(Shader::Find("Standard"));
  ASSERT_TRUE(UXFunction::ChangeMaterial(&body, material, true));

  // Both slots now point at one material object, and the number of slots is unchanged.
  EXPECT_EQ(skinned.materials(), (Renderer::MaterialList{material, material}));
  // One material can hold only one main texture, so with several slots the texture of the last one
  // is what remains.
  EXPECT_EQ(material->mainTexture(), last);
  // A renderer without slots does not gain one.
  EXPECT_EQ(bare.materialCount(), 0u);
  EXPECT_EQ(inactive.material(), untouched);
  EXPECT_EQ(mesh.material(), untouched);
}

TEST_F(UXFunctionLibraryTest, ChangeMaterialWithoutTextureTransferOrTargets) {
  auto& body = SceneObject::Create("body");
  auto& skinned = body.AddComponent<SkinnedMeshRenderer>();
  skinned.SetMaterial(MaterialWithTexture("Standard", Texture::Create(1, 1)));
  auto material = Material::Create(Shader::Find("Standard"));
  EXPECT_TRUE(UXFunction::ChangeMaterial(&body, material, false));
  EXPECT_EQ(skinned.material(), material);
  // With the transfer switched off, the old texture is dropped and the new material stays as it
  // was created.
  EXPECT_EQ(material->mainTexture(), nullptr);

  // Without an object there is nothing to change, and the result is false rather than an
  // exception.
  EXPECT_FALSE(UXFunction::ChangeMaterial(nullptr, material, true));
  LogCapture log;
  EXPECT_FALSE(UXFunction::ChangeMaterial(&body, nullptr, true));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "ChangeMaterial: material is null."));
  // The refused call must leave the material from the earlier successful one in place.
  EXPECT_EQ(skinned.material(), material);
}

TEST_F(UXFunctionLibraryTest, ChangeMaterialPropertySetsOnlyMaterialsThatHaveIt) {
  auto& body = SceneObject::Create("body");
  auto standard = Material::Create(Shader::Find("Standard"));
  auto unlit = Material::Create(Shader::Find("Unlit/Texture"));
  // The empty slot sits between two materials, so the walk has to step over it and still go on to
  // the next one.
  body.AddComponent<MeshRenderer>().SetMaterials({standard, nullptr, unlit});
  auto childMaterial = Material::Create(Shader::Find("Standard"));
  Child(body, "child").AddComponent<SkinnedMeshRenderer>().SetMaterial(childMaterial);
  auto& off = Child(body, "off");
  auto offMaterial = Material::Create(Shader::Find("Standard"));
  off.AddComponent<MeshRenderer>().SetMaterial(offMaterial);
  off.SetActive(false);

  // The float and the colour go through separate overloads, and each has to reach the root's
  // renderer as well as the child's.
  UXFunction::ChangeMaterialProperty(&body, "_Glossiness", 0.25f);
  UXFunction::ChangeMaterialProperty(&body, "_Color", Color(1, 0, 0, 0.5f));
  // A null object is accepted and ignored. The value 1 differs from 0.25, so a stray write would
  // show in the checks below.
  UXFunction::ChangeMaterialProperty(nullptr, "_Glossiness", 1.0f);

  for (const auto& material : {standard, childMaterial}) {
    EXPECT_EQ(material->GetFloat("_Glossiness"), 0.25f);
    EXPECT_EQ(material->GetColor("_Color"), Color(1, 0, 0, 0.5f));
  }
  // Setting a property must not add it to a material whose shader lacks it.
  EXPECT_FALSE(unlit->HasProperty("_Glossiness"));
  EXPECT_FALSE(unlit->HasProperty("_Color"));
  EXPECT_EQ(offMaterial->GetFloat("_Glossiness"), 0.5f);  // the shader's default
}

// ---- folders and size texts ----

TEST_F(UXFunctionLibraryTest, DeleteFolderRecursiveRemovesReadOnlyContentButNotLinkTargets) {
  fs::path base = dir / "base";
  fs::create_directories(base / "locked" / "inner");
  std::ofstream(base / "readonly.txt") << "a";
  std::ofstream(base / "locked" / "inner" / "deep.txt") << "b";
  fs::path outside = dir / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "c";
  // The file behind the link is made read-only so that a deletion which unlocks files through the
  // link would be noticed by its changed permissions, even if the file survived.
  fs::permissions(outside / "keep.txt", fs::perms::owner_read);
  fs::create_directory_symlink(outside, base / "link");
  // Permissions are taken away only after the content exists, since nothing could be created in
  // the locked folders afterwards. On POSIX systems, removing an entry needs write permission on
  // the folder that holds it, so the deletion must unlock these folders first.
  fs::permissions(base / "readonly.txt", fs::perms::owner_read);
  fs::permissions(base / "locked" / "inner", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(base / "locked", fs::perms::owner_read | fs::perms::owner_exec);

  UXFunction::DeleteFolderRecursive(base);

  // The status of the path itself is read without following links, so a leftover dangling link
  // would also count as still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(base)));
  ASSERT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_EQ(fs::status(outside / "keep.txt").permissions(), fs::perms::owner_read);
  // The file is made writable again before the fixture's temporary folder is torn down.
  fs::permissions(outside / "keep.txt", fs::perms::owner_all);
}

TEST_F(UXFunctionLibraryTest, DeleteFolderRecursiveOfALinkRemovesOnlyTheLink) {
  fs::create_directories(dir / "target");
  std::ofstream(dir / "target" / "file.txt") << "x";
  fs::create_directory_symlink(dir / "target", dir / "link");
  UXFunction::DeleteFolderRecursive(dir / "link");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
  // The content behind the link must survive, even though the path handed in was the link itself.
  EXPECT_TRUE(fs::exists(dir / "target" / "file.txt"));
}

TEST_F(UXFunctionLibraryTest, DeleteFolderRecursiveThrowsForWhatIsNotAFolder) {
  std::ofstream(dir / "file.txt") << "x";
  EXPECT_THROW(UXFunction::DeleteFolderRecursive(dir / "missing"), fs::filesystem_error);
  EXPECT_THROW(UXFunction::DeleteFolderRecursive(dir / "file.txt"), fs::filesystem_error);
  // Refusing a plain file also means leaving it on disk.
  EXPECT_TRUE(fs::exists(dir / "file.txt"));
}

// Below 1024 bytes the number is written whole with a space before the unit; from there on it has
// two decimals and no space. The unit is chosen before rounding: 1048575 / 1024 is about 1023.999,
// which prints as 1024.00KB instead of moving up to 1.00MB. The smallest 64-bit value is listed
// because its magnitude does not fit the same signed type, so simply negating it would overflow.
TEST(UXFunctionSizeText, FormatsByteCountsWithTheLargestUnit) {
  struct Case {
    int64_t size;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {-1023, "-1023 B"},
      {1024, "1.00KB"},
      {1536, "1.50KB"},
      {1152, "1.13KB"},  // 1.125: half rounds away from zero
      {1048575, "1024.00KB"},
      {1048576, "1.00MB"},
      {-2048, "-2.00KB"},
      {int64_t{5} << 30, "5.00GB"},
      {(int64_t{3} << 40) + (int64_t{1} << 39), "3.50TB"},
      {int64_t{1} << 50, "1.00PB"},
      {int64_t{1} << 60, "1.00EB"},
      {INT64_MAX, "8.00EB"},
      {INT64_MIN, "-8.00EB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UXFunction::GetSizeToString(c.size), c.text) << c.size;
  }
}

// ---- generic functions ----

TEST(UXFunctionGeneric, ArraysEqualComparesLengthsThenElementsInOrder) {
  // Each vector differs from the first in one way: equal content in another object, a different
  // last element, or a shorter length.
  std::vector<int> empty1, empty2, a{1, 2, 3}, same{1, 2, 3}, other{1, 2, 4}, shorter{1, 2};
  struct Case {
    const std::vector<int>* a1;
    const std::vector<int>* a2;
    bool equal;
  } cases[] = {
      {&empty1, &empty2, true}, {&a, &a, true},        {&a, &same, true},        {&a, &other, false},
      {&a, &shorter, false},    {&a, nullptr, false},  {nullptr, &empty1, false}, {nullptr, nullptr, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(UXFunction::ArraysEqual(cases[i].a1, cases[i].a2), cases[i].equal) << "case " << i;
  }
  // The vectors can also be passed directly instead of by pointer, and with another element type.
  EXPECT_TRUE(UXFunction::ArraysEqual(std::vector<std::string>{"x"}, std::vector<std::string>{"x"}));
}

TEST(UXFunctionGeneric, ToListConvertsEveryElementInOrder) {
  std::vector<std::any> numbers{1, 2, 3};
  auto list = UXFunction::ToList<int>(numbers);
  EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
  EXPECT_GE(list.capacity(), 3u);

  auto shared = std::make_shared<std::string>("s");
  // An empty element and one holding a plain null both become a null pointer, and the shared
  // string is passed on as the same object.
  auto pointers = UXFunction::ToList<std::shared_ptr<std::string>>({shared, std::any(), nullptr});
  EXPECT_EQ(pointers, (std::vector<std::shared_ptr<std::string>>{shared, nullptr, nullptr}));

  // Optionals accept a bare value, an empty element or a ready optional, and the empty element
  // becomes an optional without a value.
  auto optionals = UXFunction::ToList<std::optional<int>>({5, std::any(), std::optional<int>(6)});
  EXPECT_EQ(optionals, (std::vector<std::optional<int>>{5, std::nullopt, 6}));
  EXPECT_TRUE(UXFunction::ToList<int>({}).empty());
}

TEST(UXFunctionGeneric, ToListRefusesElementsOfAnotherType) {
  try {
    UXFunction::ToList<int>({1, std::string("two")});
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    // The message has to name the position of the offending element, counted from zero, so the
    // second element is number 1.
    EXPECT_NE(std::string(e.what()).find("element 1"), std::string::npos) << e.what();
  }
  EXPECT_THROW(UXFunction::ToList<int>({1, std::any()}), std::invalid_argument);  // int cannot be none
  // The stored type must match exactly: a long is refused although its value would fit an int.
  EXPECT_THROW(UXFunction::ToList<int>({1L}), std::invalid_argument);            // no numeric widening
}

TEST(UXFunctionGeneric, GetVectorValueTakesTheFirstThreeValues) {
  std::vector<float> four{1, 2, 3, 4};
  EXPECT_EQ(UXFunction::GetVectorValue(four), Vector3(1, 2, 3));
  std::vector<float> two{1, 2};
  // Too few values are an error; the missing component is not filled with zero.
  EXPECT_THROW(UXFunction::GetVectorValue(two), std::out_of_range);
}
