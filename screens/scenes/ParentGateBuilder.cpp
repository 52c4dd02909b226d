#include "screens/scenes/ParentGateBuilder.h"

#include <string>

namespace UXUI {

namespace {

// On the gate panel (1100 x 820), from its top-left corner: the question and the hint below the
// band, the keys' centres (two rows of five, 175 apart) and the close button over the corner.
constexpr float kQuestionY = 320;
constexpr engine::Vector2 kQuestionBox{960, 150};
constexpr float kHintY = 420;
constexpr engine::Vector2 kHintBox{960, 50};
constexpr float kKeyPitch = 175, kFirstKeyX = 550 - 2 * kKeyPitch;
constexpr float kKeyRowY[2] = {545, 715};
constexpr float kCloseX = 1050, kCloseY = 160;
// The digit on a key (150 x 150): on its face, above the rim.
constexpr float kDigitX = 75, kDigitY = 66;
constexpr engine::Vector2 kDigitBox{120, 110};
constexpr engine::Color kHintColour{0xE0 / 255.0f, 0x47 / 255.0f, 0x4F / 255.0f, 1};  // coral rim

}  // namespace

ParentGate& ParentGateBuilder::Build(engine::SceneObject& canvas) {
  // The gate itself lives on an object that stays shown, so it is there (and registered) while
  // its popup is hidden.
  engine::SceneObject& root = _ui.Rect("ParentGate", canvas, Box::Fill());
  auto& gate = root.AddComponent<ParentGate>();
  engine::SceneObject& popup = _ui.Fill("GatePopup", root, Box::Fill(), palette::kDim, true).sceneObject();
  engine::SceneObject& panel =
      _ui.Picture("GatePanel", popup, Box::Centred(SceneArt::SizeOf("popup_gate")), "popup_gate", true).sceneObject();
  gate._gatePopup = popup;
  gate._questionText = _ui.Label("GateQuestion", panel, Box::FromTopLeft(550, kQuestionY, kQuestionBox), "",
                                 TextStyle{.size = 50});
  gate._hintText = _ui.Label("GateHint", panel, Box::FromTopLeft(550, kHintY, kHintBox), "",
                             TextStyle{.size = 32, .color = kHintColour});
  for (int place = 0; place < ParentGate::kKeys; ++place) {
    float x = kFirstKeyX + static_cast<float>(place % 5) * kKeyPitch;
    engine::Button& key = _ui.ArtButton("GateKey" + std::to_string(place), panel, x, kKeyRowY[place / 5], "btn_key");
    gate._keys[static_cast<size_t>(place)] = key;
    gate._keyTexts[static_cast<size_t>(place)] =
        _ui.Label("Digit", key.sceneObject(), Box::FromTopLeft(kDigitX, kDigitY, kDigitBox), "", TextStyle{.size = 72});
  }
  engine::Button& close = _ui.ArtButton("GateClose", panel, kCloseX, kCloseY, "btn_close");
  UiBuilder::Bind(close, gate, "ParentGate.OnGateClose", [&gate] { gate.OnGateClose(); });

  engine::Image& band =
      _ui.Fill("OpenFailedNotice", root, Box::Anchored({0.5f, 0}, {0, 380}, {940, 120}), palette::kBand, false);
  gate._notice = band.sceneObject();
  gate._noticeText = _ui.Label("OpenFailedText", band.sceneObject(), Box::Fill(), "",
                               TextStyle{.size = 48, .color = palette::kWhite});
  // The component may have woken when it was added, before its fields were set.
  popup.SetActive(false);
  band.sceneObject().SetActive(false);
  return gate;
}

}  // namespace UXUI
