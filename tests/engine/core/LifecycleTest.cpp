// The written lifecycle order of behaviours (see engine/core/Behaviour.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

std::vector<std::string>* journal = nullptr;

class Recorder : public Behaviour {
 public:
  std::string tag = "?";
  ENGINE_CLONEABLE(Recorder)

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* what) {
    if (journal) {
      journal->push_back(tag + "." + what);
    }
  }
};

Recorder& AddRecorder(SceneObject& object, std::string tag) {
  BuildScope scope;  // lets the tag be set before Awake
  auto& recorder = object.AddComponent<Recorder>();
  recorder.tag = std::move(tag);
  return recorder;
}

class LifecycleTest : public ::testing::Test {
 protected:
  LifecycleTest() { journal = &calls; }
  ~LifecycleTest() override { journal = nullptr; }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  Runtime runtime{Runtime::Options{.manualClock = true}};
};

using Calls = std::vector<std::string>;

TEST_F(LifecycleTest, AddComponentAwakensAtOnceAndStartsBeforeFirstUpdate) {
  auto& object = SceneObject::Create("a");
  object.AddComponent<Recorder>();
  EXPECT_EQ(Take(), (Calls{"?.Awake", "?.OnEnable"}));
  runtime.Step(0.016);
  runtime.Step(0.016);
  EXPECT_EQ(Take(), (Calls{"?.Start", "?.Update", "?.Update"}));
}

TEST_F(LifecycleTest, BuildScopeAwakensInCreationOrderWhenItCloses) {
  {
    BuildScope scope;
    auto& parent = SceneObject::Create("parent");
    auto& child = SceneObject::Create("child");
    child.transform().SetParent(&parent.transform());
    child.AddComponent<Recorder>().tag = "child";
    parent.AddComponent<Recorder>().tag = "parent";
    EXPECT_TRUE(Take().empty());
  }
  EXPECT_EQ(Take(), (Calls{"child.Awake", "child.OnEnable", "parent.Awake", "parent.OnEnable"}));
}

TEST_F(LifecycleTest, ActivationWalksParentFirstAndTeardownInReverse) {
  auto& parent = SceneObject::Create("p");
  parent.SetActive(false);
  auto& a = SceneObject::Create("a");
  auto& b = SceneObject::Create("b");
  a.transform().SetParent(&parent.transform());
  b.transform().SetParent(&parent.transform());
  AddRecorder(parent, "p");
  AddRecorder(a, "a");
  AddRecorder(b, "b");
  EXPECT_TRUE(Take().empty()) << "nothing wakes under an inactive parent";

  parent.SetActive(true);
  EXPECT_EQ(Take(), (Calls{"p.Awake", "p.OnEnable", "a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));

  parent.SetActive(false);
  EXPECT_EQ(Take(), (Calls{"b.OnDisable", "a.OnDisable", "p.OnDisable"}));

  parent.SetActive(true);
  EXPECT_EQ(Take(), (Calls{"p.OnEnable", "a.OnEnable", "b.OnEnable"})) << "Awake runs only once";

  SceneObject::Destroy(parent);
  EXPECT_TRUE(Take().empty()) << "destroy waits for the end of the frame";
  // Objects waiting to be destroyed neither start nor update.
  runtime.Step(0.016);
  EXPECT_EQ(Take(), (Calls{"b.OnDisable", "a.OnDisable", "p.OnDisable", "b.OnDestroy", "a.OnDestroy",
                           "p.OnDestroy"}));
}

TEST_F(LifecycleTest, DisabledBehaviourAwakensButDoesNotEnableOrStart) {
  auto& object = SceneObject::Create("o");
  Recorder* recorder = nullptr;
  {
    BuildScope scope;
    recorder = &object.AddComponent<Recorder>();
    recorder->SetEnabled(false);
  }
  runtime.Step(0.016);
  EXPECT_EQ(Take(), (Calls{"?.Awake"}));
  recorder->SetEnabled(true);
  runtime.Step(0.016);
  EXPECT_EQ(Take(), (Calls{"?.OnEnable", "?.Start", "?.Update"}));
  recorder->SetEnabled(false);
  EXPECT_EQ(Take(), (Calls{"?.OnDisable"}));
}

TEST_F(LifecycleTest, NeverAwokenBehaviourGetsNoOnDestroy) {
  auto& object = SceneObject::Create("o");
  object.SetActive(false);
  AddRecorder(object, "x");
  SceneObject::Destroy(object);
  runtime.Step(0.016);
  EXPECT_TRUE(Take().empty());
}

class Thrower : public Behaviour {
 protected:
  void Update() override { throw std::runtime_error("boom"); }
};

TEST_F(LifecycleTest, ThrowingUpdateIsLoggedAndTheFrameGoesOn) {
  LogCapture log;
  SceneObject::Create("t").AddComponent<Thrower>();
  AddRecorder(SceneObject::Create("r"), "r");
  Take();
  runtime.Step(0.016);
  EXPECT_EQ(Take(), (Calls{"r.Start", "r.Update"}));
  EXPECT_TRUE(log.ContainsPart("boom"));
}

// A component added during Update starts in the next frame, not in the one running.
class Spawner : public Behaviour {
 protected:
  void Update() override {
    if (!_done) {
      _done = true;
      AddRecorder(SceneObject::Create("late"), "late");
    }
  }

 private:
  bool _done = false;
};

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
  SceneObject::Create("s").AddComponent<Spawner>();
  runtime.Step(0.016);
  EXPECT_EQ(Take(), (Calls{"late.Awake", "late.OnEnable"}));
  runtime.Step(0.016);
  EXPECT_EQ(Take(), (Calls{"late.Start", "late.Update"}));
}

}  // namespace

// Destroys `target` from its own OnDestroy: a destroy queued while a scene goes away.
class DestroysOnDestroy : public Behaviour {
 public:
  Ref<SceneObject> target;

 protected:
  void OnDestroy() override {
    if (target) {
      SceneObject::Destroy(*target);
    }
  }
};

// A destroy still queued when its target goes by another way (the runtime ending, a scene load)
// is dropped: the target gets its teardown once and the queue never reads it afterwards.
TEST(LifecycleTeardownTest, QueuedDestroysOutlivedByTheirTargetsAreDropped) {
  std::vector<std::string> calls;
  journal = &calls;
  auto teardowns = [&] {
    std::erase_if(calls, [](const std::string& call) { return call.ends_with(".Update"); });
    return std::exchange(calls, {});
  };
  {
    Runtime runtime{Runtime::Options{.manualClock = true}};
    auto& object = SceneObject::Create("queued");
    AddRecorder(object, "queued");
    SceneObject::Destroy(object);
    auto& other = SceneObject::Create("other");
    SceneObject::Destroy(AddRecorder(other, "component"));
    calls.clear();
  }
  EXPECT_EQ(calls, (Calls{"component.OnDisable", "component.OnDestroy", "queued.OnDisable", "queued.OnDestroy"}));

  calls.clear();
  {
    Runtime runtime{Runtime::Options{.manualClock = true}};
    runtime.Scenes().Register("next", [](Scene&) {});
    // Roots go last first, so the first root's destroy is queued by the second and then
    // the first is freed by the same unload; the kept object outlives the load.
    auto& first = SceneObject::Create("first");
    AddRecorder(first, "first");
    auto& second = SceneObject::Create("second");
    second.AddComponent<DestroysOnDestroy>().target = first;
    auto& kept = SceneObject::Create("kept");
    kept.SetKeepAcrossScenes();
    AddRecorder(kept, "kept");
    auto& third = SceneObject::Create("third");
    third.AddComponent<DestroysOnDestroy>().target = kept;
    runtime.Step(0.016);
    calls.clear();
    runtime.Scenes().LoadScene("next");
    runtime.Step(0.016);
    EXPECT_EQ(teardowns(), (Calls{"first.OnDisable", "first.OnDestroy"}));
    runtime.Step(0.016);
    EXPECT_EQ(teardowns(), (Calls{"kept.OnDisable", "kept.OnDestroy"})) << "a queued destroy of a live object still runs";
  }
  journal = nullptr;
}

// Ends its routine with a look at its behaviour, as a routine's locals may on the way out.
class RoutineOwner : public Behaviour {
 public:
  int routinesEnded = 0;

 protected:
  void OnEnable() override { StartRoutine(Run(this)); }

 private:
  struct Counts {
    RoutineOwner* owner;
    ~Counts() { ++owner->routinesEnded; }
  };
  static Routine Run(RoutineOwner* self) {
    Counts counts{self};
    for (;;) {
      co_await NextFrame();
    }
  }
};

// What a post delivered while the runtime ends makes is torn down like everything else: its
// OnDisable and OnDestroy run and its routines end while their behaviour is still there.
TEST(LifecycleTeardownTest, ObjectsMadeByLatePostsGoWithTheirLifecycle) {
  std::vector<std::string> calls;
  journal = &calls;
  {
    Runtime runtime{Runtime::Options{.manualClock = true}};
    runtime.Events().Post([] {
      auto& late = SceneObject::Create("late");
      AddRecorder(late, "late");
      late.AddComponent<RoutineOwner>();
    });
    calls.clear();
  }
  journal = nullptr;
  EXPECT_EQ(calls, (Calls{"late.Awake", "late.OnEnable", "late.OnDisable", "late.OnDestroy"}));
}
