// Scene singletons: find, create, destroy, names and log lines; the plain singleton.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "foundation/SingletonSceneObject.h"

using namespace engine;

namespace Probe {
// Counts its Awake calls, so a test can see whether an instance was newly made and set up exactly
// once.
class Keeper : public UXCommon::SingletonSceneObject<Keeper> {
 public:
  int awakeCount = 0;

 protected:
  void Awake() override { ++awakeCount; }
};
// A second type, there to show that the name prefix is kept per type.
class Other : public UXCommon::SingletonSceneObject<Other> {};
}  // namespace Probe

namespace {

// Instances and the name prefix are static and would leak from one test into the next, so the
// constructor resets them.
class SingletonTest : public ::testing::Test {
 protected:
  SingletonTest() {
    Probe::Keeper::DestroyInstance();
    Probe::Other::DestroyInstance();
    Probe::Keeper::_defaultName = "Singleton_";
  }
  Runtime runtime{Runtime::Options{.manualClock = true}};
  LogCapture log;
};

TEST_F(SingletonTest, FindsAnExistingComponentWithoutCreatingOne) {
  auto& existing = SceneObject::Create("placed").AddComponent<Probe::Keeper>();
  EXPECT_FALSE(Probe::Keeper::CheckInstance()) << "holding nothing before the first access";
  // Drops what placing the object may have logged, so the exact list below covers the first access
  // alone.
  log.Clear();
  EXPECT_EQ(Probe::Keeper::Instance(), &existing);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Singleton FindObjectOfType: Probe.Keeper"}));
  EXPECT_EQ(SceneObject::Find("Singleton_Probe.Keeper"), nullptr);

  log.Clear();
  EXPECT_EQ(Probe::Keeper::Instance(), &existing);
  EXPECT_TRUE(log.Entries().empty()) << "a second access logs nothing";

  Probe::Keeper::DestroyInstance();  // found, not created: only forgotten
  // A destruction takes effect with a frame. Without this step, an object wrongly marked for
  // destruction would still be found below.
  runtime.Step(0.016);
  EXPECT_EQ(Probe::Keeper::Instance(), &existing);
}

TEST_F(SingletonTest, CreatesAKeptObjectNamedAfterTheTypeWhenNoneExists) {
  // An empty scene, registered just to have something to switch to.
  runtime.Scenes().Register("Other", [](Scene&) {});
  log.Clear();
  Probe::Keeper* created = Probe::Keeper::Instance();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Singleton FindObjectOfType: Probe.Keeper",
                                                   "Singleton AddComponent: Probe.Keeper"}));
  EXPECT_EQ(created->sceneObject().name(), "Singleton_Probe.Keeper");
  EXPECT_EQ(created->awakeCount, 1) << "Awake ran at once";
  runtime.Scenes().LoadScene("Other");
  // The scene change is carried out by the step, so survival can be judged only after it.
  runtime.Step(0.016);
  EXPECT_EQ(Probe::Keeper::Instance(), created) << "survives a scene change";

  log.Clear();
  Probe::Keeper::DestroyInstance();
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Singleton_Probe.Keeper Destroy."}));
  // Lets the destruction finish; the name must be free before the next access creates an object
  // under it.
  runtime.Step(0.016);
  EXPECT_EQ(SceneObject::Find("Singleton_Probe.Keeper"), nullptr);
  Probe::Keeper* again = Probe::Keeper::Instance();
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(SceneObject::Find("Singleton_Probe.Keeper"), &again->sceneObject());
}

TEST_F(SingletonTest, DefaultNameIsPerType) {
  Probe::Keeper::_defaultName = "Custom_";
  // The prefix is used when the object is created, so it has to be set before the first access.
  EXPECT_EQ(Probe::Keeper::Instance()->sceneObject().name(), "Custom_Probe.Keeper");
  EXPECT_EQ(Probe::Other::Instance()->sceneObject().name(), "Singleton_Probe.Other");
}

TEST_F(SingletonTest, AnInstanceDestroyedBehindItsBackIsNotHandedOut) {
  Probe::Keeper* first = Probe::Keeper::Instance();
  // Destroys the object without telling the singleton, which must notice on its own that what it
  // holds is gone.
  SceneObject::Destroy(first->sceneObject());
  runtime.Step(0.016);
  EXPECT_FALSE(Probe::Keeper::CheckInstance());
  Probe::Keeper* second = Probe::Keeper::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->awakeCount, 1);
}

TEST_F(SingletonTest, FirstAccessFromAWorkerThreadIsRefused) {
  // A non-null marker that is never dereferenced. Finding null afterwards proves that the worker
  // really assigned the result.
  Probe::Keeper* fromWorker = reinterpret_cast<Probe::Keeper*>(1);
  std::thread worker([&] { fromWorker = Probe::Keeper::Instance(); });
  worker.join();
  EXPECT_EQ(fromWorker, nullptr);
  EXPECT_TRUE(log.ContainsPart("must come from the main thread"));
  Probe::Keeper* onMain = Probe::Keeper::Instance();
  // The same call from a worker now succeeds, because the main thread has already made the
  // instance and no search or creation is needed.
  std::thread reader([&] { fromWorker = Probe::Keeper::Instance(); });
  reader.join();
  EXPECT_EQ(fromWorker, onMain) << "later accesses from workers read the held instance";
}

struct Plain {
  int value = 41;
};

TEST(Singleton, PlainSingletonIsMadeOnceAndForgotten) {
  EXPECT_FALSE(UXCommon::Singleton<Plain>::CheckInstance());
  UXCommon::Singleton<Plain>::Instance().value = 42;
  EXPECT_EQ(UXCommon::Singleton<Plain>::Instance().value, 42);
  UXCommon::Singleton<Plain>::DestroyInstance();
  EXPECT_FALSE(UXCommon::Singleton<Plain>::CheckInstance());
  // Back to 41, the member's default, and not the 42 set before: a new object was made.
  EXPECT_EQ(UXCommon::Singleton<Plain>::Instance().value, 41);
  // Leaves nothing behind in static storage for later tests in the same process.
  UXCommon::Singleton<Plain>::DestroyInstance();
}

}  // namespace
