// Scene objects, references, finding, scene loads and copies.
#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

// Checks object lifetime, lookup, hierarchy, scene loading and copying on a manual clock, where
// Destroy and LoadScene take effect only once Step completes a frame. Tests therefore look at the
// state both before and after a step. Marker is the probe: its Awake stores the value it finds,
// which tells whether a field was filled in before Awake ran. Components and objects belong to the
// engine, so the tests hold plain references while a target is alive and a Ref where it may be
// destroyed.
class Marker : public Behaviour {
 public:
  int value = 0;
  // Starts at -1, which differs from the default value 0, so an Awake that has not run can be told
  // from one that ran too early.
  int awakeSawValue = -1;
  ENGINE_CLONEABLE(Marker)

 protected:
  void Awake() override { awakeSawValue = value; }
};

// Has no ENGINE_CLONEABLE, unlike Marker. That makes it serve both as a required component and as
// one that Instantiate has to leave out.
class Companion : public Behaviour {};

// AddComponent reads RequiredComponents and adds the listed types before this one.
class NeedsCompanion : public Behaviour {
 public:
  using RequiredComponents = ComponentList<Companion>;
};

class SceneTest : public ::testing::Test {
 protected:
  Runtime runtime{Runtime::Options{.manualClock = true}};
};

TEST_F(SceneTest, RefReadsEmptyOnceTheTargetIsDestroyedAtTheEndOfTheFrame) {
  auto& object = SceneObject::Create("o");
  auto& marker = object.AddComponent<Marker>();
  Ref<SceneObject> objectRef(object);
  Ref<Marker> markerRef(marker);
  SceneObject::Destroy(object);
  EXPECT_TRUE(objectRef) << "still there until the end of the frame";
  // Lookup and references differ on purpose within the frame: a destroyed object stops being found
  // at once, while a Ref to it stays valid until the frame ends.
  EXPECT_EQ(FindObjectOfType<Marker>(), nullptr) << "but no longer found";
  runtime.Step(0.016);
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(markerRef);
  EXPECT_EQ(markerRef.get(), nullptr);
}

TEST_F(SceneTest, DestroyingAComponentKeepsTheObject) {
  auto& object = SceneObject::Create("o");
  Ref<Marker> marker(object.AddComponent<Marker>());
  SceneObject::Destroy(*marker);
  runtime.Step(0.016);
  EXPECT_FALSE(marker);
  EXPECT_EQ(object.GetComponent<Marker>(), nullptr);
  // The one component left is the one an object has from its creation. The same one makes the
  // count 3 in RequiredCompanionsAreAddedFirst and puts Companion at index 1.
  EXPECT_EQ(object.components().size(), 1u);
}

TEST_F(SceneTest, FindSkipsInactiveObjectsAndKeepsCreationOrder) {
  auto& first = SceneObject::Create("first").AddComponent<Marker>();
  auto& hidden = SceneObject::Create("hidden").AddComponent<Marker>();
  auto& third = SceneObject::Create("third").AddComponent<Marker>();
  hidden.sceneObject().SetActive(false);
  EXPECT_EQ(FindObjectOfType<Marker>(), &first);
  EXPECT_EQ(FindObjectsOfType<Marker>(), (std::vector<Marker*>{&first, &third}));
  EXPECT_EQ(FindObjectsOfType<Marker>(true).size(), 3u);
  EXPECT_EQ(SceneObject::Find("third"), &third.sceneObject());
  EXPECT_EQ(SceneObject::Find("hidden"), nullptr);
}

TEST_F(SceneTest, GetComponentInChildrenSearchesDepthFirstAndSkipsInactive) {
  auto& root = SceneObject::Create("root");
  auto& a = SceneObject::Create("a");
  auto& a1 = SceneObject::Create("a1");
  auto& b = SceneObject::Create("b");
  a.transform().SetParent(&root.transform());
  a1.transform().SetParent(&a.transform());
  b.transform().SetParent(&root.transform());
  auto& deep = a1.AddComponent<Marker>();
  b.AddComponent<Marker>();
  // Depth first visits a and a1 before b, so the deeper Marker on a1 wins over the one on b, which
  // is nearer to the root.
  EXPECT_EQ(root.GetComponentInChildren<Marker>(), &deep);
  // Only a is switched off. That hides a1 from the search and makes it inactive in the hierarchy,
  // yet its own flag stays true.
  a.SetActive(false);
  EXPECT_EQ(root.GetComponentInChildren<Marker>(), b.GetComponent<Marker>());
  EXPECT_EQ(root.GetComponentInChildren<Marker>(true), &deep);
  EXPECT_EQ(root.transform().Find("a/a1"), &a1.transform());
  EXPECT_FALSE(a1.activeInHierarchy());
  EXPECT_TRUE(a1.activeSelf());
}

TEST_F(SceneTest, RequiredCompanionsAreAddedFirst) {
  auto& object = SceneObject::Create("o");
  object.AddComponent<NeedsCompanion>();
  ASSERT_EQ(object.components().size(), 3u);
  EXPECT_NE(dynamic_cast<Companion*>(object.components()[1].get()), nullptr);
}

TEST_F(SceneTest, SceneLoadKeepsKeptObjectsAndDropsTheRest) {
  runtime.Scenes().Register("Next", [](Scene&) {
    // Holds Awake back while the builder fills in fields. An Awake run inside AddComponent would
    // see value 0, and the check for 7 at the end would fail.
    BuildScope scope;
    auto& marker = SceneObject::Create("built").AddComponent<Marker>();
    marker.value = 7;
  });
  auto& kept = SceneObject::Create("kept");
  auto& keptChild = SceneObject::Create("keptChild");
  keptChild.transform().SetParent(&kept.transform());
  keptChild.SetKeepAcrossScenes();  // marks the root
  Ref<SceneObject> dropped(SceneObject::Create("dropped"));
  Ref<SceneObject> keptRef(kept);

  runtime.Scenes().LoadScene("Next");
  EXPECT_TRUE(dropped) << "the load waits for the end of the frame";
  runtime.Step(0.016);
  EXPECT_FALSE(dropped);
  ASSERT_TRUE(keptRef);
  EXPECT_TRUE(keptRef->keptAcrossScenes());
  EXPECT_EQ(runtime.Scenes().GetActiveScene().name(), "Next");
  auto* built = FindObjectOfType<Marker>();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->awakeSawValue, 7) << "fields set by the builder are there in Awake";
}

TEST_F(SceneTest, UnknownSceneIsAnErrorAndTheSceneStays) {
  LogCapture log;
  Ref<SceneObject> object(SceneObject::Create("o"));
  runtime.Scenes().LoadScene("Nowhere");
  // A load takes effect at the end of a frame, so without this step the object would still be
  // there whatever LoadScene had decided.
  runtime.Step(0.016);
  EXPECT_TRUE(object);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene \"Nowhere\" cannot be loaded: no scene of that name is registered"));
}

TEST_F(SceneTest, InstantiateCopiesChildrenAndCopyableComponents) {
  auto& original = SceneObject::Create("card");
  auto& label = SceneObject::Create("label");
  label.transform().SetParent(&original.transform());
  label.transform().SetLocalPosition({3, 4, 0});
  label.AddComponent<Marker>().value = 5;
  original.AddComponent<Companion>();  // not copyable: left out with a warning
  LogCapture log;
  auto& copy = SceneObject::Instantiate(original);
  ASSERT_EQ(copy.transform().childCount(), 1);
  auto& labelCopy = copy.transform().GetChild(0).sceneObject();
  EXPECT_EQ(labelCopy.name(), "label");
  EXPECT_EQ(labelCopy.transform().localPosition(), (Vector3{3, 4, 0}));
  ASSERT_NE(labelCopy.GetComponent<Marker>(), nullptr);
  // The copy's Awake has to run after its fields are copied; run earlier, it would record the
  // default 0 instead of 5.
  EXPECT_EQ(labelCopy.GetComponent<Marker>()->awakeSawValue, 5);
  EXPECT_NE(labelCopy.GetComponent<Marker>(), label.GetComponent<Marker>());
  EXPECT_EQ(copy.GetComponent<Companion>(), nullptr);
  EXPECT_TRUE(log.ContainsPart("cannot be copied"));
}

TEST_F(SceneTest, SetParentKeepsWorldPositionAndRefusesCycles) {
  auto& parent = SceneObject::Create("p");
  parent.transform().SetLocalPosition({100, 0, 0});
  parent.transform().SetLocalEulerAngles({0, 0, 90});
  parent.transform().SetLocalScale({2, 2, 1});
  auto& child = SceneObject::Create("c");
  child.transform().SetLocalPosition({100, 10, 0});
  // The child keeps its world place, so its local values are recomputed. Its offset from the
  // parent is (0, 10); turned back by 90 degrees that is (10, 0), and divided by the scale 2 it is
  // (5, 0). The local angle is 0 - 90, reported as 270, and a local scale of 0.5 times 2 gives the
  // world scale 1.
  child.transform().SetParent(&parent.transform());
  Vector3 world = child.transform().position();
  EXPECT_NEAR(world.x, 100, 1e-3);
  EXPECT_NEAR(world.y, 10, 1e-3);
  EXPECT_NEAR(child.transform().localPosition().x, 5, 1e-3);
  EXPECT_NEAR(child.transform().localPosition().y, 0, 1e-3);
  EXPECT_NEAR(child.transform().localEulerAngles().z, 270, 1e-3);
  EXPECT_NEAR(child.transform().eulerAngles().z, 0, 1e-3);
  EXPECT_NEAR(child.transform().lossyScale().x, 1, 1e-6);

  LogCapture log;
  // The child already hangs below the parent, so this would close a loop. The call is refused with
  // a log line and the parent stays a root.
  parent.transform().SetParent(&child.transform());
  EXPECT_EQ(parent.transform().parent(), nullptr);
  EXPECT_TRUE(log.ContainsPart("own descendant"));
}

TEST_F(SceneTest, SiblingOrderCanBeChanged) {
  auto& parent = SceneObject::Create("p");
  std::vector<SceneObject*> kids;
  for (const char* name : {"a", "b", "c"}) {
    kids.push_back(&SceneObject::Create(name));
    kids.back()->transform().SetParent(&parent.transform());
  }
  // The order a, b, c becomes b, c, a: the others move up by one and a gets index 2.
  kids[0]->transform().SetAsLastSibling();
  EXPECT_EQ(parent.transform().GetChild(0).sceneObject().name(), "b");
  EXPECT_EQ(parent.transform().GetChild(2).sceneObject().name(), "a");
  EXPECT_EQ(kids[0]->transform().GetSiblingIndex(), 2);
}

}  // namespace
