#pragma once
// UXUI::BaseContentsUI: the overlay of the windowed player (see ContentsOverlay for what both
// layouts share). It opens the app on the episode list, draws one of two looks for its top and
// bottom bars at creation, shows the backdrop with its controls, guards its play, pause and
// seek handlers, and runs the download popup's buttons.
//
// At creation it shows the list (the app controller's bSelectListPopup = true), copies the app
// controller's selectListNumber into the current number (-1 before the first choice) and
// refreshes the title.
//
// Set by the scene builder: the fields of ContentsOverlay and the look's images and sprites
// below. `uxui` is found by type at creation. Main thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "foundation/ComponentMembers.h"
#include "screens/ContentsOverlay.h"
#include "screens/UIVideoComponent.h"

namespace UXUI {

class BaseContentsUI : public ContentsOverlay {
 public:
  BaseContentsUI() : ContentsOverlay(true) {}

  // Set by the scene builder: the bars and the back button, and their looks.
  engine::Ref<engine::Image> TopUI;
  engine::Ref<engine::Image> BottomUI;
  std::shared_ptr<engine::Sprite> TopUI_1, TopUI_2, TopUI_3;
  std::shared_ptr<engine::Sprite> BottomUI_1, BottomUI_2, BottomUI_3;
  engine::Ref<engine::Image> ExitBtn;                          // the back button's picture
  std::vector<std::shared_ptr<engine::Sprite>> spriteBackBtn;  // one per look

  // The look drawn at creation: 0 or 1.
  int32_t UINumber = 0;
  // The windowed video component, found at creation.
  engine::Ref<UIVideoComponent> uxui;

  // Shows a look: 0 and 1 set the bars and the back button; 2 (a third pair of bars, never
  // drawn) keeps the back button's picture.
  void ApplyLook(int32_t look);

  // Closes the download popup.
  void OnDLPopupClr();
  // A download button: `num` "0" picks the first promoted app, any other number the second;
  // an installed app is launched, else its store page opens. Text that is not a decimal
  // number starts nothing (logged).
  void OnDLPopupDownload(std::string_view num);
  void OnDLPopupDownload(int32_t num) { OpenPromotedApp(num); }

  UX_MEMBERS(BaseContentsUI, ContentsOverlay, UX_FIELD(TopUI), UX_FIELD(BottomUI), UX_FIELD(TopUI_1), UX_FIELD(TopUI_2),
             UX_FIELD(TopUI_3), UX_FIELD(BottomUI_1), UX_FIELD(BottomUI_2), UX_FIELD(BottomUI_3), UX_FIELD(ExitBtn),
             UX_FIELD(spriteBackBtn), UX_FIELD(UINumber), UX_FIELD(uxui));

 protected:
  void Awake() override;

  PlayerVideoComponent* VideoComponent() const override { return uxui.get(); }
  bool ShowsBackdrop() const override { return true; }
  bool GuardsPlaybackButtons() const override { return true; }
};

}  // namespace UXUI
