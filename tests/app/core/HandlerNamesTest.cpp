// Handler names on UI events: how a wanted "Type.Handler" matches a bound one, and that names and
// arguments survive a cloned button and go with a destroyed owner.

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"

namespace {

// Two names match when they are equal or when one is the other with more dotted parts in front,
// whichever side is longer. The cut must fall on a dot, so ScreenRate does not match
// ModifyScreenRate, and a bare OnListClick without its type is not enough.
TEST(HandlerNames, Matching) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"ModifyScreenRate.OnListClick", "ModifyScreenRate.OnListClick", true},
      {"UXUI.ModifyScreenRate.OnListClick", "ModifyScreenRate.OnListClick", true},
      {"ModifyScreenRate.OnListClick", "UXUI.ModifyScreenRate.OnListClick", true},
      {"ModifyScreenRate.OnListClick", "ScreenRate.OnListClick", false},
      {"ModifyScreenRate.OnListClick", "OnListClick", false},
      {"ModifyScreenRate.OnListClick", "ModifyScreenRate.OnList", false},
      {"BaseContentsUI.onPlay", "BaseContentsUIFull.onPlay", false},
      {"", "A.B", false},
  };
  for (const auto& [bound, wanted, match] : cases) {
    EXPECT_EQ(engine::HandlerNamesMatch(bound, wanted), match) << bound << " / " << wanted;
  }
}

TEST(HandlerNames, ListedWithArgumentsCopiedAndDroppedWithTheirOwner) {
  engine::Runtime runtime(engine::Runtime::Options{.manualClock = true});
  auto& owner = engine::SceneObject::Create("list");
  auto& button = engine::SceneObject::Create("entry").AddComponent<engine::Button>();
  // This listener has neither a name nor an owner: it is listed with an empty name and is the one
  // still there after the owner is destroyed.
  button.onClick.AddListener([] {});
  button.onClick.AddListener(owner, "ModifyScreenRate.OnListClick", "5", [] {});
  button.onClick.AddListener(owner, "BaseContentsUI.OnCloseButton", [] {});

  auto listed = button.onClick.Listeners();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].handlerName, "");
  EXPECT_EQ(listed[1].handlerName, "ModifyScreenRate.OnListClick");
  EXPECT_EQ(listed[1].argument, "5");
  // No argument and an empty argument differ: this listener has none, so asking for it with ""
  // fails below.
  EXPECT_EQ(listed[2].argument, std::nullopt);
  EXPECT_TRUE(button.onClick.HasHandler("ModifyScreenRate.OnListClick"));
  EXPECT_TRUE(button.onClick.HasHandler("UXUI.ModifyScreenRate.OnListClick", "5"));
  // A wanted argument must be equal to the bound one; leaving it out, as two lines above, accepts
  // whatever is bound.
  EXPECT_FALSE(button.onClick.HasHandler("ModifyScreenRate.OnListClick", "6"));
  EXPECT_FALSE(button.onClick.HasHandler("BaseContentsUI.OnCloseButton", ""));

  auto& copy = engine::SceneObject::Instantiate(button.sceneObject());
  EXPECT_TRUE(copy.GetComponent<engine::Button>()->onClick.HasHandler("ModifyScreenRate.OnListClick", "5"));

  engine::SceneObject::Destroy(owner);
  // The test runs one step after Destroy before it looks. Two of the three listeners belonged to
  // the owner, so one remains.
  runtime.Step(0);
  EXPECT_FALSE(button.onClick.HasHandler("ModifyScreenRate.OnListClick"));
  EXPECT_EQ(button.onClick.Listeners().size(), 1u);
}

}  // namespace
