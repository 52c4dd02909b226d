// The core UX functions the playback core stands on.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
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

// The runtime is stepped by hand, so scene changes happen at known points. Each test has its own
// folder for picture files.
class UXFunctionCoreTest : public ::testing::Test {
 protected:
  Runtime runtime{Runtime::Options{.manualClock = true}};
  testing_support::TempDir dir;
};

TEST(UXFunctionIsStreaming, OnlyALowerCaseHttpPrefixCounts) {
  struct Case {
    const char* path;
    // The prefix must be at the very start and in lower case: "/data/http/a.mp4" only contains it.
    // Null and empty paths give false, so callers may pass either.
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
  // A Ref tests false once its object is destroyed, whereas a plain reference to the dropped
  // object would dangle after the scene change.
  Ref<SceneObject> kept(UXFunction::CreateSceneObject("kept"));
  Ref<SceneObject> dropped(UXFunction::CreateSceneObject("dropped", false));
  auto& root = SceneObject::Create("root");
  auto& mid = SceneObject::Create("mid");
  auto& leaf = SceneObject::Create("leaf");
  mid.transform().SetParent(&root.transform());
  leaf.transform().SetParent(&mid.transform());
  auto& renderer = leaf.AddComponent<MeshRenderer>();
  // Called with a renderer two levels down. The mark has to land on the root, which the check at
  // the end reads.
  UXFunction::SetKeepAcrossScenes(&renderer);  // a component deep in the tree marks the root
  // Null must be accepted without effect.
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
  // An assertion that stops the test, because GetChild(0) below needs a child to exist.
  ASSERT_EQ(copy.transform().childCount(), 1);
  // The renderer sits on the child, so finding it shows that the copy includes the subtree with
  // its components.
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
  // Plain text under a picture's extension, so a loader that went by the name would accept it.
  std::ofstream(dir / "notes.png") << "not an image at all";

  auto texture = UXFunction::LoadTexture(png);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 640);
  EXPECT_EQ(texture->height(), 360);
  EXPECT_EQ(UXFunction::LoadTexture((dir / "missing.png").string()), nullptr);
  EXPECT_EQ(UXFunction::LoadTexture((dir / "notes.png").string()), nullptr);
  EXPECT_EQ(UXFunction::LoadTexture(""), nullptr);
}

// A picture file that cannot be a picture is refused before it is read whole or decoded, with
// an error naming it; the caller goes on without the picture, as for a missing one.
TEST_F(UXFunctionCoreTest, LoadTextureRefusesHostilePictureFilesByName) {
  // A valid 68-byte PNG whose header declares 60000 x 60000 pixels (13 GiB of RGBA).
  const char hugeHeader[] =
      "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\xea\x60\x00\x00\xea\x60\x08\x06\x00\x00\x00\x80\xd2"
      "\x75\x42\x00\x00\x00\x0bIDAT\x78\x9c\x63\x60\x80\x00\x00\x00\x08\x00\x01\xb7\x58\x73\x95\x00\x00"
      "\x00\x00IEND\xae\x42\x60\x82";
  // The bytes contain zeros, so the length is given explicitly; one is subtracted for the
  // terminator the string literal adds.
  std::ofstream(dir / "huge.png", std::ios::binary).write(hugeHeader, sizeof hugeHeader - 1);
  // 64 GiB that cost no disk: a PNG signature, then a hole.
  {
    // The inner scope closes the stream, so the signature is on disk before the file is extended.
    std::ofstream(dir / "sparse.png", std::ios::binary) << "\x89PNG\r\n\x1a\n";
  }
  std::filesystem::resize_file(dir / "sparse.png", uint64_t{64} << 30);
  ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);  // no writer: a blocking open would hang
  std::filesystem::create_directory(dir / "folder.png");

  // Every file exists, so each must be refused with its own reason. The FIFO and the folder have
  // to be recognised by their type before an open for reading, and the sparse file by its size
  // before its content is read.
  struct Case {
    const char* file;
    const char* why;
  } cases[] = {
      {"huge.png", "PNG image of 60000 x 60000 pixels is over the decoding limit"},
      {"sparse.png", "it holds 64 GiB, more than the 32 MiB a picture may hold"},
      {"fifo.png", "it is a FIFO, not a regular file"},
      {"folder.png", "it is a folder, not a regular file"},
      {"notes.png", "not a PNG or JPEG image"},
  };
  std::ofstream(dir / "notes.png") << "not an image at all";
  for (const Case& c : cases) {
    LogCapture log;
    const std::string file = (dir / c.file).string();
    EXPECT_EQ(UXFunction::LoadTexture(file), nullptr) << c.file;
    // Compared as a prefix, so a message may carry further detail after the reason.
    const std::string expected = "picture " + file + " is not loaded: " + c.why;
    EXPECT_TRUE(std::ranges::any_of(log.Entries(), [&](const LogEntry& entry) {
      return entry.level == LogLevel::Error && entry.text.starts_with(expected);
    })) << c.file << ": " << testing::PrintToString(log.Texts());
  }
  // A new capture, as those in the loop ended with their cases; a missing file must log nothing
  // here.
  LogCapture log;
  EXPECT_EQ(UXFunction::LoadTexture((dir / "missing.png").string()), nullptr);
  EXPECT_TRUE(log.Entries().empty()) << "a missing picture is the caller's to report";
}

TEST_F(UXFunctionCoreTest, ChangeShaderPrefersSkinnedRenderersAndLogsEachMissingPiece) {
  LogCapture log;
  auto& plain = SceneObject::Create("plain");
  auto& renderer = plain.AddComponent<MeshRenderer>();
  // There is no skinned renderer, so a warning is logged and the MeshRenderer is used instead. The
  // warning does not stop the change.
  UXFunction::ChangeShader(&plain, "Unlit/Texture");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "SkinnedMeshRenderer is null."));
  ASSERT_NE(renderer.material(), nullptr);
  EXPECT_EQ(renderer.material()->shader()->name(), "Unlit/Texture");

  auto& skinned = SceneObject::Create("skinned");
  auto& child = SceneObject::Create("child");
  child.transform().SetParent(&skinned.transform());
  auto& skin = child.AddComponent<SkinnedMeshRenderer>();
  // Sits on the object itself while the skinned renderer is on a child. The child's must still
  // win, and this one's material stays null.
  auto& mesh = skinned.AddComponent<MeshRenderer>();
  log.Clear();
  UXFunction::ChangeShader(&skinned, "Unlit/Texture");
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_NE(skin.material(), nullptr);
  EXPECT_EQ(mesh.material(), nullptr);

  // An unknown shader is reported by name. The log is not cleared from here on, as the checks look
  // for one particular line and ignore the others.
  UXFunction::ChangeShader(&skinned, "No/Such");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Shader is null: No/Such"));
  // With neither kind of renderer, the fallback fails as well and is logged as an error.
  auto& empty = SceneObject::Create("empty");
  UXFunction::ChangeShader(&empty, "Unlit/Texture");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "MeshRenderer is null."));
}

}  // namespace
