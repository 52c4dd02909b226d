// Component copies over declared member lists: which members CopyComponent and GetCopyOf copy.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/core/Runtime.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/MeshRenderer.h"
#include "foundation/UXFunction.h"

using namespace engine;

namespace {

// A component whose member list holds one entry for each case the copies tell apart: plain,
// obsolete and non-public fields, and properties with a getter, a setter or both. kRows compares
// these members one by one, so a new kind of member needs an entry in UX_MEMBERS, a differing
// value in Fill and a row there.
class Gadget : public Behaviour {
 public:
  int count = 0;
  std::string label;
  std::vector<int> steps;
  // Two levels of pointers make the depth of a copy visible: the same array, a new array holding
  // the same elements, or none at all when null.
  std::shared_ptr<std::vector<std::shared_ptr<int>>> marks = std::make_shared<std::vector<std::shared_ptr<int>>>();
  Ref<SceneObject> target;
  int legacy = 0;
  // One value for the whole class, so a source and its copy cannot differ in it and kRows has no
  // row for it.
  static inline int shared = 0;

  int secret() const { return _secret; }
  void SetSecret(int secret) { _secret = secret; }
  float speed() const { return _speed; }
  void SetSpeed(float speed) { _speed = speed; }
  int broken() const { return _broken; }
  // Throws for every value, so a copy that sets the listed properties in order meets a failure
  // just before `speed`, which GetCopyOf is still expected to copy.
  void SetBroken(int) { throw std::runtime_error("cannot be set"); }
  int readOnly() const { return _readOnly; }
  void SetWriteOnly(int value) { _writeOnly = value; }
  int writeOnlyValue() const { return _writeOnly; }
  int oldValue() const { return _old; }
  void SetOldValue(int value) { _old = value; }
  // Kept out of the member list, where `readOnly` has no setter; Fill needs it to give the source
  // a value that differs from the default.
  void SetReadOnlyForTest(int value) { _readOnly = value; }

  // The second argument names the base whose list this one extends; `void` means there is none.
  UX_MEMBERS(Gadget, void, UX_FIELD(count), UX_FIELD(label), UX_FIELD(steps), UX_FIELD(marks), UX_FIELD(target),
             UX_FIELD(legacy, ComponentMembers::kObsolete), UX_FIELD(shared),
             UX_FIELD(_secret, ComponentMembers::kNonPublic),
             // Listed first: its failure must not stop the properties after it.
             UX_PROPERTY(broken, &Gadget::broken, &Gadget::SetBroken),
             UX_PROPERTY(speed, &Gadget::speed, &Gadget::SetSpeed),
             UX_PROPERTY(readOnly, &Gadget::readOnly, nullptr),
             UX_PROPERTY(writeOnly, nullptr, &Gadget::SetWriteOnly),
             UX_PROPERTY(oldValue, &Gadget::oldValue, &Gadget::SetOldValue, ComponentMembers::kObsolete));

 private:
  int _secret = 0;
  float _speed = 1;
  int _broken = 0;
  int _readOnly = 0;
  int _writeOnly = 0;
  int _old = 0;
};

// Lists only its own field and names Gadget as its base, which shows whether a copy goes on to the
// base's members: CopyComponent does, GetCopyOf does not.
class SuperGadget : public Gadget {
 public:
  int extra = 0;
  UX_MEMBERS(SuperGadget, Gadget, UX_FIELD(extra));
};

class ComponentCopyTest : public ::testing::Test {
 protected:
  // A source whose every member differs from a new Gadget's.
  static void Fill(Gadget& g, SceneObject& target) {
    g.count = 7;
    g.label = "seven";
    g.steps = {1, 2};
    g.marks = std::make_shared<std::vector<std::shared_ptr<int>>>(1, std::make_shared<int>(3));
    g.target = &target;
    g.legacy = 9;
    g.SetSecret(11);
    g.SetSpeed(2.5f);
    g.SetReadOnlyForTest(4);
    g.SetOldValue(12);
  }

  // Must stay above the scene objects: members are initialized in the order of declaration, so the
  // runtime exists before the Create calls run.
  Runtime runtime{Runtime::Options{.manualClock = true}};
  SceneObject& from = SceneObject::Create("from");
  SceneObject& to = SceneObject::Create("to");
  SceneObject& other = SceneObject::Create("other");
};

// One member and what each copy should do with it. The two flags are the expected results of
// `same`; since Fill makes the source differ from a new Gadget, false means that the destination
// kept its default.
struct Row {
  const char* member;
  std::function<bool(const Gadget& dest, const Gadget& source)> same;
  bool byCopyComponent;
  bool byGetCopyOf;
};

// The `marks` row compares the arrays' contents, which are pointers: it holds for a shared array
// and for a new one with the same elements, but not for elements cloned to equal numbers.
const Row kRows[] = {
    {"count (public value)", [](auto& d, auto& s) { return d.count == s.count; }, true, true},
    {"label (public string value)", [](auto& d, auto& s) { return d.label == s.label; }, true, true},
    {"steps (array)", [](auto& d, auto& s) { return d.steps == s.steps; }, true, true},
    {"marks (array that may be none)", [](auto& d, auto& s) { return *d.marks == *s.marks; }, true, true},
    {"target (class type)", [](auto& d, auto& s) { return d.target == s.target; }, true, false},
    {"legacy (obsolete field)", [](auto& d, auto& s) { return d.legacy == s.legacy; }, true, false},
    {"_secret (non-public field)", [](auto& d, auto& s) { return d.secret() == s.secret(); }, false, true},
    {"speed (property)", [](auto& d, auto& s) { return d.speed() == s.speed(); }, false, true},
    {"readOnly (property without setter)", [](auto& d, auto& s) { return d.readOnly() == s.readOnly(); }, false,
     false},
    {"oldValue (obsolete property)", [](auto& d, auto& s) { return d.oldValue() == s.oldValue(); }, false, false},
};

}  // namespace

TEST_F(ComponentCopyTest, EachCopyTakesItsOwnSetOfMembers) {
  auto& source = from.AddComponent<Gadget>();
  Fill(source, other);

  Gadget* copied = UXFunction::CopyComponent(source, to);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(to.GetComponents<Gadget>().size(), 1u);
  auto& fresh = SceneObject::Create("fresh").AddComponent<Gadget>();
  ASSERT_EQ(UXFunction::GetCopyOf(fresh, source), &fresh);

  // For `speed`, the source has 2.5: `copied` still has the default 1, so `same` gives false,
  // while `fresh` has 2.5 and gives true.
  for (const Row& row : kRows) {
    EXPECT_EQ(row.same(*copied, source), row.byCopyComponent) << "CopyComponent: " << row.member;
    EXPECT_EQ(row.same(fresh, source), row.byGetCopyOf) << "GetCopyOf: " << row.member;
  }
  EXPECT_EQ(copied->marks, source.marks);  // assignment shares the array
  EXPECT_NE(fresh.marks, source.marks);    // GetCopyOf makes a new one ...
  EXPECT_EQ(fresh.marks->front(), source.marks->front());  // ... holding the same elements
}

TEST_F(ComponentCopyTest, GetCopyOfLeavesEmptyArraysAndRefusesNoneOnes) {
  auto& source = from.AddComponent<Gadget>();
  auto& dest = to.AddComponent<Gadget>();
  // The source's `steps` and `marks` stay empty, so these values show that an empty array does not
  // clear the destination's, while `count` is still copied.
  dest.steps = {9};
  dest.marks->push_back(std::make_shared<int>(8));
  source.count = 3;
  UXFunction::GetCopyOf(dest, source);
  EXPECT_EQ(dest.steps, std::vector<int>{9});
  EXPECT_EQ(dest.marks->size(), 1u);
  EXPECT_EQ(dest.count, 3);

  // A null array is not treated like an empty one: the call throws.
  source.marks = nullptr;
  EXPECT_THROW(UXFunction::GetCopyOf(dest, source), std::invalid_argument);
}

TEST_F(ComponentCopyTest, GetCopyOfNeedsTheSameExactTypeAndTakesOnlyItsOwnMembers) {
  auto& plain = to.AddComponent<Gadget>();
  auto& special = from.AddComponent<SuperGadget>();
  special.count = 5;
  special.extra = 6;
  // The cast makes both arguments Gadget to the compiler, but the object is a SuperGadget. The
  // mismatch gives null and leaves `plain` untouched, with `count` still 0.
  EXPECT_EQ(UXFunction::GetCopyOf(plain, static_cast<const Gadget&>(special)), nullptr);
  EXPECT_EQ(plain.count, 0);

  auto& twin = other.AddComponent<SuperGadget>();
  EXPECT_EQ(UXFunction::GetCopyOf(twin, special), &twin);
  EXPECT_EQ(twin.extra, 6);
  EXPECT_EQ(twin.count, 0);  // declared by the base, not by SuperGadget
}

TEST_F(ComponentCopyTest, CopyComponentUsesTheExactTypeAndItsBasesPublicFields) {
  auto& special = from.AddComponent<SuperGadget>();
  special.count = 5;
  special.extra = 6;
  // Only the static type is Gadget. The copy must add a SuperGadget, or `extra` would have nowhere
  // to go.
  const Gadget& asBase = special;
  Gadget* copied = UXFunction::CopyComponent(asBase, to);
  auto* added = to.GetComponent<SuperGadget>();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(copied, added);
  EXPECT_EQ(added->extra, 6);
  EXPECT_EQ(added->count, 5);
}

TEST_F(ComponentCopyTest, AddComponentReusesOrAddsAndCopiesState) {
  auto& source = from.AddComponent<Gadget>();
  source.count = 4;
  Gadget* first = UXFunction::AddComponent(to, source);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->count, 4);
  // Changed after the first call, so the second must both find the existing component and copy
  // into it again, taking `count` from 4 to 8.
  source.count = 8;
  EXPECT_EQ(UXFunction::AddComponent(to, source), first);
  EXPECT_EQ(first->count, 8);
  EXPECT_EQ(to.GetComponents<Gadget>().size(), 1u);
}

TEST_F(ComponentCopyTest, ATypeWithoutAMemberListIsAddedButHasNothingToCopy) {
  auto& renderer = from.AddComponent<MeshRenderer>();
  auto* copied = UXFunction::CopyComponent(renderer, to);
  EXPECT_NE(copied, nullptr);
  EXPECT_EQ(to.GetComponent<MeshRenderer>(), copied);
  // The types match, so the destination is returned even though nothing is copied; null is the
  // answer to a type mismatch.
  EXPECT_EQ(UXFunction::GetCopyOf(*copied, renderer), copied);
}

// The engine's video player, which the logo scenes carry: its public settings go by
// CopyComponent, its source and looping (set through its setters) by AddComponent.
TEST_F(ComponentCopyTest, AVideoPlayersSettingsAndSourceCopyByTheirOwnRules) {
  auto& player = from.AddComponent<VideoPlayer>();
  player.playOnAwake = false;
  player.renderMode = VideoRenderMode::MaterialOverride;
  player.targetMaterialProperty = "_DetailTex";
  player.SetUrl("file:///clips/logo_1.mp4");
  player.SetLooping(true);

  VideoPlayer* copied = UXFunction::CopyComponent(player, to);
  ASSERT_NE(copied, nullptr);
  EXPECT_FALSE(copied->playOnAwake);
  EXPECT_EQ(copied->renderMode, VideoRenderMode::MaterialOverride);
  EXPECT_EQ(copied->targetMaterialProperty, "_DetailTex");
  EXPECT_EQ(copied->url(), "") << "a property is not a field";

  // Goes to `other`, since `to` already carries a VideoPlayer that AddComponent would reuse.
  VideoPlayer* added = UXFunction::AddComponent(other, player);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->url(), "file:///clips/logo_1.mp4");
  EXPECT_EQ(added->source(), player.source());
  EXPECT_TRUE(added->isLooping());
  EXPECT_FALSE(added->isPlaying());
}
