// The core UX functions the playback core stands on.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include "foundation/UXFunction.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

class UXFunctionCoreTest : public ::testing::Test {
 protected:
  Runtime runtime{Runtime::Options{.manualClock = true}};
  testing_support::TempDir dir;
};

TEST(UXFunctionIsStreaming, OnlyALowerCaseHttpPrefixCounts) {
  struct Case {
    const char* path;
    bool streaming;
  } cases[] = {
      {"https://example.com/a.mp4", true}, {"http://example.com/a.mp4", true},
      {"HTTPS://example.com/a.mp4", false}, {"file:///data/a.mp4", false},
      {"/data/http/a.mp4", false},          {"", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UXFunction::IsStreaming(c.path), c.streaming) << (c.path ? c.path : "null");
  }
}

TEST_F(UXFunctionCoreTest, CreatedObjectsSurviveSceneChangesOnlyWhenAsked) {
  runtime.Scenes().Register("Next", [](Scene&) {});
  Ref<SceneObject> kept(UXFunction::CreateSceneObject("kept"));
  Ref<SceneObject> dropped(UXFunction::CreateSceneObject("dropped", false));
  auto& root = SceneObject::Create("root");
  auto& mid = SceneObject::Create("mid");
  auto& leaf = SceneObject::Create("leaf");
  mid.transform().SetParent(&root.transform());
  leaf.transform().SetParent(&mid.transform());
  auto& renderer = leaf.AddComponent<MeshRenderer>();
  UXFunction::SetKeepAcrossScenes(&renderer);  // a component deep in the tree marks the root
  UXFunction::SetKeepAcrossScenes(nullptr);
  Ref<SceneObject> rootRef(root);

  runtime.Scenes().LoadScene("Next");
  runtime.Step(0.016);
  EXPECT_TRUE(kept);
  EXPECT_FALSE(dropped);
  ASSERT_TRUE(rootRef);
  EXPECT_TRUE(rootRef->keptAcrossScenes());
}

TEST_F(UXFunctionCoreTest, CreateSceneObjectCopiesAnObject) {
  auto& original = SceneObject::Create("orig");
  auto& child = SceneObject::Create("child");
  child.transform().SetParent(&original.transform());
  child.AddComponent<MeshRenderer>();
  auto& copy = UXFunction::CreateSceneObject(original, false);
  EXPECT_NE(&copy, &original);
  ASSERT_EQ(copy.transform().childCount(), 1);
  EXPECT_NE(copy.transform().GetChild(0).sceneObject().GetComponent<MeshRenderer>(), nullptr);
  EXPECT_FALSE(copy.keptAcrossScenes());
}

TEST_F(UXFunctionCoreTest, LoadTextureDecodesImagesAndRefusesTheRest) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 360, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 10, 200, 30, 255));
  std::string png = (dir / "picture.png").string();
  ASSERT_EQ(IMG_SavePNG(surface, png.c_str()), 0);
  SDL_FreeSurface(surface);
  std::ofstream(dir / "notes.png") << "not an image at all";

  auto texture = UXFunction::LoadTexture(png);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 640);
  EXPECT_EQ(texture->height(), 360);
  EXPECT_EQ(UXFunction::LoadTexture((dir / "missing.png").string()), nullptr);
  EXPECT_EQ(UXFunction::LoadTexture((dir / "notes.png").string()), nullptr);
  EXPECT_EQ(UXFunction::LoadTexture(""), nullptr);
}

TEST_F(UXFunctionCoreTest, ChangeShaderPrefersSkinnedRenderersAndLogsEachMissingPiece) {
  LogCapture log;
  auto& plain = SceneObject::Create("plain");
  auto& renderer = plain.AddComponent<MeshRenderer>();
  UXFunction::ChangeShader(&plain, "Unlit/Texture");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "SkinnedMeshRenderer is null."));
  ASSERT_NE(renderer.material(), nullptr);
  EXPECT_EQ(renderer.material()->shader()->name(), "Unlit/Texture");

  auto& skinned = SceneObject::Create("skinned");
  auto& child = SceneObject::Create("child");
  child.transform().SetParent(&skinned.transform());
  auto& skin = child.AddComponent<SkinnedMeshRenderer>();
  auto& mesh = skinned.AddComponent<MeshRenderer>();
  log.Clear();
  UXFunction::ChangeShader(&skinned, "Unlit/Texture");
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_NE(skin.material(), nullptr);
  EXPECT_EQ(mesh.material(), nullptr);

  UXFunction::ChangeShader(&skinned, "No/Such");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Shader is null: No/Such"));
  auto& empty = SceneObject::Create("empty");
  UXFunction::ChangeShader(&empty, "Unlit/Texture");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "MeshRenderer is null."));
}

}  // namespace
