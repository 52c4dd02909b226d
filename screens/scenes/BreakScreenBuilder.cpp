#include "screens/scenes/BreakScreenBuilder.h"

#include "screens/scenes/CoverScreenCanvas.h"

namespace UXUI {

namespace {

// On the break panel (1000 x 720), from its top-left corner: the title on the cream half below
// the night sky, the grown-ups' button in the lower right corner.
constexpr float kTitleY = 550;
constexpr engine::Vector2 kTitleBox{860, 160};
constexpr float kGrownUpsX = 910, kGrownUpsY = 630;

}  // namespace

ScreenTimeBreak& BreakScreenBuilder::Build(engine::SceneObject& listRoot) {
  auto& screen = engine::SceneObject::Create("ScreenTime").AddComponent<ScreenTimeBreak>();
  engine::SceneObject& cover = _ui.Rect("BreakScreen", listRoot, Box::Fill());
  _ui.Picture("BreakBackground", cover, Box::Centred(CoverScreenCanvas::kReference), "bg_list", true);
  _ui.Fill("BreakDim", cover, Box::Fill(), palette::kShade, true);
  engine::SceneObject& panel =
      _ui.Picture("BreakPanel", cover, Box::Centred(SceneArt::SizeOf("panel_break")), "panel_break", true).sceneObject();
  screen._titleText = _ui.Label("BreakTitle", panel, Box::FromTopLeft(500, kTitleY, kTitleBox),
                                ScreenTimeBreak::kTitleEnglish, TextStyle{.size = 80});
  engine::Button& grownUps = _ui.ArtButton("BreakGrownUps", panel, kGrownUpsX, kGrownUpsY, "btn_grownups");
  UiBuilder::Bind(grownUps, screen, "ScreenTimeBreak.OnGrownUps", [&screen] { screen.OnGrownUps(); });
  screen._breakScreen = cover;
  cover.SetActive(false);
  return screen;
}

}  // namespace UXUI
