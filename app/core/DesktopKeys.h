#pragma once
// DesktopKeys: the keyboard (and a remote's media keys) of a desktop user, as the player's own
// operations. A key acts once, in the frame it goes down (a held key does not repeat), whether
// the controls are shown or hidden: it runs the play scene's UXUI::PlayerControls operation,
// which presses the active layout's button bound to it (so every handler of that button runs,
// with its guards) and shows the controls as a tap would. Like a tap, a key does nothing while
// the lock is on, the list is shown or the sibling-app offer is open.
//
// The default bindings (DefaultBindings) are data, in DesktopKeys.cpp:
//   Space, media play/pause    play / pause
//   Left, Right                seek 10 seconds back / forward
//   F                          switch between the windowed and the full-screen layout
//   Home, End                  to the start / the end of the episode
//   media next, media previous the next / the previous episode
// Escape is not here: Input gives Escape and the back key as one key, which the background
// (UXUI::VideoPlayerBackground) reads itself; it works with the lock on, as it must.
//
// One lives on an object that survives scene loads. Main thread only.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Input.h"
#include "screens/PlayerControls.h"

namespace app {

struct DesktopKeyBinding {
  engine::KeyCode key = engine::KeyCode::None;
  UXUI::PlayerControls::Action action = UXUI::PlayerControls::Action::PlayPause;
};

class DesktopKeys : public engine::Behaviour {
 public:
  static const std::vector<DesktopKeyBinding>& DefaultBindings();

  std::vector<DesktopKeyBinding> bindings = DefaultBindings();

 protected:
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // keys come with input
};

}  // namespace app
