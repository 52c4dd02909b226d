#pragma once
// UXUI::BaseContentsUIFull: the overlay of the full-screen player (see ContentsOverlay for what
// both layouts share). It never shows the backdrop, its play, pause and seek handlers restart the
// display time even while a popup is open, it only opens the download popup, and it offers
// setDefaultUI to the scene.
//
// At creation its controls are closed (_openUIComponents false) and its base and lock panels
// hidden; it does not show the list or touch the current number.
//
// Set by the scene builder: the fields of ContentsOverlay. `uxui` is found by type at creation.
// Main thread only.

#include "engine/core/Ref.h"
#include "foundation/ComponentMembers.h"
#include "screens/ContentsOverlay.h"
#include "screens/UIVideoComponentFull.h"

namespace UXUI {

class BaseContentsUIFull : public ContentsOverlay {
 public:
  BaseContentsUIFull() : ContentsOverlay(false) {}

  // The full-screen video component, found at creation.
  engine::Ref<UIVideoComponentFull> uxui;

  // For the scene: hides the base, lock and control panels.
  void setDefaultUI();

  UX_MEMBERS(BaseContentsUIFull, ContentsOverlay, UX_FIELD(uxui));

 protected:
  void Awake() override;

  PlayerVideoComponent* VideoComponent() const override { return uxui.get(); }
  bool ShowsBackdrop() const override { return false; }
  bool GuardsPlaybackButtons() const override { return false; }
};

}  // namespace UXUI
