#pragma once
// UXUI::PopupBuilder: the play scene's popups, for its builder (PlayScene), which binds their
// buttons. Each popup dims the whole canvas and takes every touch on it, and all start hidden:
//
//   OfferPopup / OfferPanel   the offer of the sibling app at the last episode: the question
//                             (filled by the overlays in the current language), Yes and No
//   DownloadPopup             the maker's two other apps: an icon and a get button for each,
//                             a line of invitation and a close button
//   ExitPopup                 the exit question (filled by the player background) with Yes and
//                             No, and the device's two identifiers in small print below
//
// The buttons' words follow the app controller's language (LanguageText). Main thread only.

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "screens/scenes/UiBuilder.h"

namespace UXUI {

struct PopupObjects {
  engine::SceneObject* offer = nullptr;       // the popup (dim and panel)
  engine::SceneObject* offerPanel = nullptr;  // the question with Yes and No
  engine::Text* offerText = nullptr;
  engine::Button* offerYes = nullptr;
  engine::Button* offerNo = nullptr;

  engine::SceneObject* download = nullptr;
  engine::Button* appIcon[2] = {nullptr, nullptr};
  engine::Button* appGet[2] = {nullptr, nullptr};
  engine::Button* downloadClose = nullptr;

  engine::SceneObject* exit = nullptr;
  engine::Text* exitText = nullptr;
  engine::Button* exitYes = nullptr;
  engine::Button* exitNo = nullptr;
  engine::Text* androidId = nullptr;
  engine::Text* deviceId = nullptr;
};

class PopupBuilder {
 public:
  explicit PopupBuilder(UiBuilder& ui) : _ui(ui) {}

  // Main thread only. Builds the popups under `canvas`.
  PopupObjects Build(engine::SceneObject& canvas);

 private:
  void BuildOffer(PopupObjects& popups, engine::SceneObject& canvas);
  void BuildDownload(PopupObjects& popups, engine::SceneObject& canvas);
  void BuildExit(PopupObjects& popups, engine::SceneObject& canvas);
  // A dimmed popup root over the canvas with a panel picture in its middle.
  engine::SceneObject& Dimmed(const std::string& name, engine::SceneObject& canvas);
  // The question text of an offer or exit panel.
  engine::Text& Question(const std::string& name, engine::SceneObject& panel);
  // A picture button with a word in the current language on it, centred at (wordX, wordY) of
  // the picture.
  engine::Button& WordButton(const std::string& name, engine::SceneObject& panel, float x, float y,
                             const std::string& art, float wordX, float wordY, engine::Vector2 wordBox,
                             const char* english, const char* korean);

  UiBuilder& _ui;
};

}  // namespace UXUI
