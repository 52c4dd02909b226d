#include "screens/scenes/BreakScreenBuilder.h"

#include <functional>
#include <string>

#include "screens/scenes/CoverScreenCanvas.h"

namespace UXUI {

namespace {

// On the break panel (1000 x 720), from its top-left corner: the title on the cream half below
// the night sky, the grown-ups' button in the lower right corner.
constexpr float kTitleY = 550;
constexpr engine::Vector2 kTitleBox{860, 160};
constexpr float kGrownUpsX = 910, kGrownUpsY = 630;
// On the settings panel (the gate's, 1100 x 820, its blue band down to 217 and its cream down to
// 780): a label above each row of keys (150 x 150 drawn at 0.8, 175 apart; six of the limit and
// of the bedtime, three of the language) and the close button over the corner. The list's
// button: its top right corner.
constexpr float kKeyPitch = 175, kFirstKeyX = 550 - 2.5f * kKeyPitch;
constexpr float kKeyScale = 0.8f;
constexpr float kRowLabelY[3] = {250, 440, 630};
constexpr float kRowKeysY[3] = {335, 525, 715};
constexpr engine::Vector2 kRowLabelBox{800, 50};
constexpr engine::Vector2 kKeyLabelBox{140, 110};
constexpr float kKeyLabelX = 75, kKeyLabelY = 66;
constexpr float kCloseX = 1050, kCloseY = 160;
// From the list's top right corner, so it stays clear of the header on wide screens.
constexpr engine::Vector2 kSettingsOffset{-80, -80};
constexpr engine::Vector2 kSettingsSize{112, 112};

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

GrownUpSettings& BreakScreenBuilder::BuildSettings(engine::SceneObject& listRoot, engine::SceneObject& canvas) {
  auto& settings = engine::SceneObject::Create("GrownUpSettings").AddComponent<GrownUpSettings>();
  engine::SceneObject& corner = _ui.Rect("SettingsCorner", listRoot, Box::Anchored({1, 1}, kSettingsOffset, kSettingsSize));
  engine::Button& open =
      _ui.ArtButton("SettingsButton", corner, kSettingsSize.x / 2, kSettingsSize.y / 2, "btn_grownups");
  UiBuilder::Bind(open, settings, "GrownUpSettings.OnOpen", [&settings] { settings.OnOpen(); });

  engine::SceneObject& popup = _ui.Fill("SettingsPopup", canvas, Box::Fill(), palette::kDim, true).sceneObject();
  engine::SceneObject& panel =
      _ui.Picture("SettingsPanel", popup, Box::Centred(SceneArt::SizeOf("popup_gate")), "popup_gate", true).sceneObject();
  settings._panel = popup;
  settings._limitLabel = _ui.Label("LimitLabel", panel, Box::FromTopLeft(550, kRowLabelY[0], kRowLabelBox), "",
                                   TextStyle{.size = 40});
  settings._bedtimeLabel = _ui.Label("BedtimeLabel", panel, Box::FromTopLeft(550, kRowLabelY[1], kRowLabelBox), "",
                                     TextStyle{.size = 40});
  settings._languageLabel = _ui.Label("LanguageLabel", panel, Box::FromTopLeft(550, kRowLabelY[2], kRowLabelBox), "",
                                      TextStyle{.size = 40});
  // One key of row `row` at place `place` (0 is the leftmost of six), named `name` + `argument`:
  // bound to `handler` with `argument`, its words and its picture kept for the settings to draw.
  // Its words are `wordSize` high (before the key's scale).
  auto key = [&](int row, float place, const std::string& name, const std::string& handler, const std::string& argument,
                 std::function<void()> call, engine::Ref<engine::Text>& text, engine::Ref<engine::Image>& image,
                 int wordSize = 36) {
    float x = kFirstKeyX + place * kKeyPitch;
    engine::Button& button = _ui.ArtButton(name + argument, panel, x, kRowKeysY[row], "btn_key");
    button.sceneObject().transform().SetLocalScale({kKeyScale, kKeyScale, 1});
    UiBuilder::Bind(button, settings, handler, argument, std::move(call));
    text = _ui.Label("Label", button.sceneObject(), Box::FromTopLeft(kKeyLabelX, kKeyLabelY, kKeyLabelBox), "",
                     TextStyle{.size = wordSize});
    image = button.GetComponent<engine::Image>();
  };
  for (size_t index = 0; index < GrownUpSettings::kChoices; ++index) {
    const std::string minutes = std::to_string(ScreenTime::kLimits[index]);
    const float place = static_cast<float>(index);
    key(0, place, "LimitKey", "GrownUpSettings.OnLimit", minutes, [&settings, minutes] { settings.OnLimit(minutes); },
        settings._limitTexts[index], settings._limitKeys[index]);
    const std::string start = index == 0 ? "off" : GrownUpSettings::kBedtimes[index - 1];
    key(1, place, "BedtimeKey", "GrownUpSettings.OnBedtime", start, [&settings, start] { settings.OnBedtime(start); },
        settings._bedtimeTexts[index], settings._bedtimeKeys[index]);
  }
  for (size_t index = 0; index < GrownUpSettings::kLanguages.size(); ++index) {
    const std::string language = GrownUpSettings::kLanguages[index];
    // The three centred under the six above: places 1.5, 2.5 and 3.5.
    key(2, 1.5f + static_cast<float>(index), "LanguageKey", "GrownUpSettings.OnLanguage", language,
        [&settings, language] { settings.OnLanguage(language); }, settings._languageTexts[index],
        settings._languageKeys[index], 30);
  }
  engine::Button& close = _ui.ArtButton("SettingsClose", panel, kCloseX, kCloseY, "btn_close");
  UiBuilder::Bind(close, settings, "GrownUpSettings.OnClose", [&settings] { settings.OnClose(); });
  popup.SetActive(false);
  return settings;
}

}  // namespace UXUI
