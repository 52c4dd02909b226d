/*
 * Builds the popups as inactive trees under one canvas and returns plain pointers to the parts
 * that others fill, bind or show. Each tree starts from Dimmed and gets one centred panel picture,
 * on which texts and buttons are placed by their centres, measured from the panel's top left
 * corner. The offer and exit panels have the same size, so they share Question, WordButton and the
 * coordinates below.
 */
#include "screens/scenes/PopupBuilder.h"

#include "screens/scenes/LanguageText.h"
#include "screens/scenes/SceneArt.h"

namespace UXUI {

namespace {

// On the offer and exit panels (1100 x 720): the question's box and the two buttons' centres.
constexpr float kQuestionX = 550, kQuestionY = 385;
// Centred at (550, 385), the box covers y 255 to 515, which leaves 15 units above the 140 high
// buttons centred at 600.
constexpr engine::Vector2 kQuestionBox{920, 260};
constexpr float kYesX = 360, kNoX = 740, kAnswerY = 600;
// The word on Yes and No: right of the sign badge.
constexpr float kWordX = 218, kWordY = 61;
// The box covers x 115.5 to 320.5 of the 340 wide button, so it ends about 20 units short of the
// right edge.
constexpr engine::Vector2 kWordBox{205, 100};

}  // namespace

PopupObjects PopupBuilder::Build(engine::SceneObject& canvas) {
  PopupObjects popups;
  BuildOffer(popups, canvas);
  BuildDownload(popups, canvas);
  BuildExit(popups, canvas);
  return popups;
}

// The dim itself is the popup's root, so this one object shows and hides whatever is built under
// it.
engine::SceneObject& PopupBuilder::Dimmed(const std::string& name, engine::SceneObject& canvas) {
  engine::SceneObject& popup = _ui.Fill(name, canvas, Box::Fill(), palette::kDim, true).sceneObject();
  popup.SetActive(false);
  return popup;
}

engine::Text& PopupBuilder::Question(const std::string& name, engine::SceneObject& panel) {
  return _ui.Label(name, panel, Box::FromTopLeft(kQuestionX, kQuestionY, kQuestionBox), "", TextStyle{.size = 52});
}

engine::Button& PopupBuilder::WordButton(const std::string& name, engine::SceneObject& panel, float x, float y,
                                         const std::string& art, float wordX, float wordY, engine::Vector2 wordBox,
                                         const char* english, const char* korean) {
  engine::Button& button = _ui.ArtButton(name, panel, x, y, art);
  // The word is a child of the button and takes no raycast, so a tap on it reaches the button's
  // picture.
  engine::Text& word = _ui.Label(name + "Word", button.sceneObject(), Box::FromTopLeft(wordX, wordY, wordBox), english,
                                 TextStyle{.size = 50, .color = palette::kWhite});
  auto& language = word.sceneObject().AddComponent<LanguageText>();
  language.english = english;
  language.korean = korean;
  return button;
}

void PopupBuilder::BuildOffer(PopupObjects& popups, engine::SceneObject& canvas) {
  popups.offer = &Dimmed("OfferPopup", canvas);
  engine::Image& panel = _ui.Picture("OfferPanel", *popups.offer, Box::Centred(SceneArt::SizeOf("popup_offer")),
                                     "popup_offer", true);
  popups.offerPanel = &panel.sceneObject();
  // Switched off separately from its root, so the question needs both objects active; the download
  // and exit panels appear with their roots alone.
  popups.offerPanel->SetActive(false);
  popups.offerText = &Question("OfferText", *popups.offerPanel);
  popups.offerYes = &WordButton("OfferYes", *popups.offerPanel, kYesX, kAnswerY, "btn_yes", kWordX, kWordY, kWordBox,
                                "YES", "예");
  popups.offerNo = &WordButton("OfferNo", *popups.offerPanel, kNoX, kAnswerY, "btn_no", kWordX, kWordY, kWordBox,
                               "NO", "아니요");
}

void PopupBuilder::BuildDownload(PopupObjects& popups, engine::SceneObject& canvas) {
  popups.download = &Dimmed("DownloadPopup", canvas);
  engine::SceneObject& panel =
      _ui.Picture("DownloadPanel", *popups.download, Box::Centred(SceneArt::SizeOf("popup_download")), "popup_download",
                  true)
          .sceneObject();
  // Both columns lie 220 units from the panel's middle at 550; app 0 stands at 330 and uses the
  // names ending in 1.
  const float iconX[2] = {330, 770};
  for (int app = 0; app < 2; ++app) {
    const std::string n = std::to_string(app + 1);
    popups.appIcon[app] = &_ui.ArtButton("AppIcon" + n, panel, iconX[app], 400, "icon_app_" + n);
    popups.appGet[app] = &_ui.ArtButton("AppGet" + n, panel, iconX[app], 616, "btn_get");  // its arrow says it
  }
  // At 120 wide and centred on 1060, the button reaches x 1120 and overhangs the 1100 wide panel
  // by 20.
  popups.downloadClose = &_ui.ArtButton("DownloadClose", panel, 1060, 150, "btn_close");
  engine::Text& line = _ui.Label("DownloadText", panel, Box::FromTopLeft(550, 718, {860, 60}), "",
                                 TextStyle{.size = 40, .color = palette::kGrape});
  auto& language = line.sceneObject().AddComponent<LanguageText>();
  language.english = "More fun with our friends!";
  language.korean = "친구들과 더 재미있게 놀아요!";
}

void PopupBuilder::BuildExit(PopupObjects& popups, engine::SceneObject& canvas) {
  popups.exit = &Dimmed("ExitPopup", canvas);
  engine::SceneObject& panel =
      _ui.Picture("ExitPanel", *popups.exit, Box::Centred(SceneArt::SizeOf("popup_exit")), "popup_exit", true)
          .sceneObject();
  popups.exitText = &Question("ExitText", panel);
  popups.exitYes = &WordButton("ExitYes", panel, kYesX, kAnswerY, "btn_yes", kWordX, kWordY, kWordBox, "YES", "예");
  popups.exitNo = &WordButton("ExitNo", panel, kNoX, kAnswerY, "btn_no", kWordX, kWordY, kWordBox, "NO", "아니요");
  // Small print under the panel, for a parent talking to support.
  TextStyle small{.size = 22, .color = {1, 1, 1, 0.6f}, .bold = false, .wrap = false};
  // Centred at 760 and 32 high, the line starts at 744, which is 24 below the 720 high panel; the
  // next one follows directly at 776.
  popups.androidId = &_ui.Label("AndroidId", panel, Box::FromTopLeft(550, 760, {1000, 32}), "", small);
  popups.deviceId = &_ui.Label("DeviceId", panel, Box::FromTopLeft(550, 792, {1000, 32}), "", small);
}

}  // namespace UXUI
