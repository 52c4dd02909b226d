#pragma once
// UXUI::UIVideoComponentFull: the video component of the full-screen layout (see
// PlayerVideoComponent). It starts taking the episode as playing, and its switch back to the
// windowed layout leaves the windowed overlay's display time as it was.
//
// Set by the scene builder: the fields of PlayerVideoComponent. Main thread only.

#include "foundation/ComponentMembers.h"
#include "screens/PlayerVideoComponent.h"

namespace UXUI {

class UIVideoComponentFull : public PlayerVideoComponent {
 public:
  UIVideoComponentFull() : PlayerVideoComponent(true) {}
  UX_MEMBERS(UIVideoComponentFull, PlayerVideoComponent);
};

}  // namespace UXUI
