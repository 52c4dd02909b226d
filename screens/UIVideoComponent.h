#pragma once
// UXUI::UIVideoComponent: the video component of the windowed layout (see PlayerVideoComponent
// for what both layouts share). It starts taking the episode as not playing, has the link to the
// maker's developer page and a start button, and on a switch back to the windowed layout restarts
// the windowed overlay's display time so that its controls show for the full time.
//
// Set by the scene builder: the fields of PlayerVideoComponent. Main thread only.

#include "foundation/ComponentMembers.h"
#include "screens/PlayerVideoComponent.h"

namespace UXUI {

class UIVideoComponent : public PlayerVideoComponent {
 public:
  UIVideoComponent() : PlayerVideoComponent(false) {}

  // Opens the maker's developer page in the app store.
  void onGooglePlayURL();
  // For a start button of the scene: onPlay(true).
  void OnFirstStartBtn() { onPlay(true); }

  UX_MEMBERS(UIVideoComponent, PlayerVideoComponent);

 protected:
  void ReturnedToWindowed() override;
};

}  // namespace UXUI
