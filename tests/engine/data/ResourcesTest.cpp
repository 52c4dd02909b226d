// Packaged resources: finding files by resource path, typed loaders and templates.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Exercises Resources against a small tree in a temporary folder: finding files by extensionless
// path, loading through a loader registered per type, and instantiating templates built by a
// callback. The fixture sets the root before each test and clears Resources afterwards, because
// that state is static and would outlive the test. Loaders and templates are registered inside the
// tests, so a load with no loader can be checked first.
struct TextAsset {
  std::string text;
};

class Controller : public Behaviour {
 public:
  int level = 0;
  // Starts at -1 so that an Awake that never ran (-1) differs from one that ran before level was
  // set (0).
  int levelInAwake = -1;

 protected:
  void Awake() override { levelInAwake = level; }
};

class ResourcesTest : public ::testing::Test {
 protected:
  ResourcesTest() {
    std::filesystem::create_directories(dir / "Sample");
    std::ofstream(dir / "Sample" / "trailer.mp4") << "video";
    std::ofstream(dir / "Sample" / "notes.txt") << "hello";
    std::ofstream(dir / "secret.txt") << "outside Sample";
    Resources::SetRoot(dir.path());
  }
  ~ResourcesTest() override { Resources::Clear(); }
  testing_support::TempDir dir;
  Runtime runtime{Runtime::Options{.manualClock = true}};
};

TEST_F(ResourcesTest, FindsFilesByPathWithoutExtensionAndStaysInsideTheRoot) {
  EXPECT_EQ(Resources::FindFile("Sample/trailer"), dir / "Sample/trailer.mp4");
  EXPECT_EQ(Resources::FindFile("Sample/trailer.mp4"), dir / "Sample/trailer.mp4");
  EXPECT_EQ(Resources::FindFile("Sample/tovik_99"), std::nullopt);
  // secret.txt does exist one level above Sample and lacks just its extension here, so the empty
  // result comes from the `..`, not from a missing file.
  EXPECT_EQ(Resources::FindFile("Sample/../secret"), std::nullopt);
  // Joining an absolute path to a root with operator/ gives the absolute path alone, so a plain
  // join would find this file.
  EXPECT_EQ(Resources::FindFile((dir / "secret.txt").string()), std::nullopt);
  EXPECT_EQ(Resources::FindFile(""), std::nullopt);
}

TEST_F(ResourcesTest, LoadsThroughTheLoaderOfTheType) {
  LogCapture log;
  EXPECT_EQ(Resources::Load<TextAsset>("Sample/notes"), nullptr);
  EXPECT_TRUE(log.ContainsPart("no loader"));
  Resources::RegisterLoader<TextAsset>([](const std::filesystem::path& file, std::string_view) {
    std::ifstream in(file);
    // The `{}` is a default-constructed iterator, which marks the end of the stream, so the whole
    // file is read.
    return std::make_shared<TextAsset>(TextAsset{std::string(std::istreambuf_iterator<char>(in), {})});
  });
  auto asset = Resources::Load<TextAsset>("Sample/notes");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->text, "hello");
  EXPECT_EQ(Resources::Load<TextAsset>("Sample/none"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Resources.Load: no resource at Sample/none"));
}

TEST_F(ResourcesTest, TemplatesAreBuiltBeforeTheirComponentsWake) {
  Resources::RegisterTemplate("VideoPlayer/VideoPlayer", [](SceneObject& root) {
    auto& controller = root.AddComponent<Controller>();
    // Set after AddComponent has returned, yet the test expects Awake to see 3: waking has to wait
    // until this callback is done.
    controller.level = 3;
    auto& child = SceneObject::Create("Screen");
    child.transform().SetParent(&root.transform(), false);
  });
  auto prefab = Resources::LoadTemplate("VideoPlayer/VideoPlayer");
  ASSERT_NE(prefab, nullptr);
  SceneObject& instance = Resources::Instantiate(*prefab);
  EXPECT_EQ(instance.name(), "VideoPlayer(Clone)");
  ASSERT_NE(instance.GetComponent<Controller>(), nullptr);
  EXPECT_EQ(instance.GetComponent<Controller>()->levelInAwake, 3);
  EXPECT_EQ(instance.transform().childCount(), 1);

  LogCapture log;
  EXPECT_EQ(Resources::LoadTemplate("Nope"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Resources.Load: no template called Nope"));
}

}  // namespace
