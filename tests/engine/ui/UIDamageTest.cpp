// The UI's frames damage where a graphic changed: a child moves with its parent, and nothing
// else is redrawn.
#include <gtest/gtest.h>

#include "engine/render/Damage.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRenderer.h"
#include "UiFixture.h"

namespace {

bool Contains(const std::vector<SDL_Rect>& rects, SDL_Point point) {
  for (const SDL_Rect& r : rects) {
    if (SDL_PointInRect(&point, &r)) {
      return true;
    }
  }
  return false;
}

TEST(UIDamage, AChildUnderAMovedParentDamagesItsOldAndNewPlaceOnly) {
  ui_test::UiWorld world(192, 108);  // canvas scale 0.1
  auto& canvas = world.MakeCanvas();
  auto& parent = world.MakeRect("parent", canvas, {.size = {400, 400}, .position = {-600, 0}});
  world.MakeImage("child", parent, {.size = {200, 200}}, {1, 0, 0, 1});
  world.MakeImage("still", canvas, {.size = {200, 200}, .position = {600, 0}}, {0, 0, 1, 1});
  world.runtime.Step(0.016);
  std::vector<engine::DrawCommand> before = engine::UIRenderer::Compose();
  static_cast<engine::RectTransform&>(parent.transform()).SetAnchoredPosition({-300, 300});
  world.runtime.Step(0.016);
  std::vector<engine::DrawCommand> after = engine::UIRenderer::Compose();

  std::vector<SDL_Rect> damage = engine::Damage::Between(before, after, 192, 108);
  // The child's centre: 96 - 60 = 36, 54 before; 96 - 30 = 66, 54 - 30 = 24 (from the top) after.
  EXPECT_TRUE(Contains(damage, {36, 54}));
  EXPECT_TRUE(Contains(damage, {66, 24}));
  EXPECT_FALSE(Contains(damage, {156, 54}));  // the still image
  EXPECT_FALSE(Contains(damage, {36, 20}));   // above where the child was, below where it went
}

}  // namespace
