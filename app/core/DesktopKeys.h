#pragma once
// DesktopKeys: the keyboard of a desktop user, as presses of the player's own buttons. On a key
// press it finds the first active, interactable button that is bound to one of the key's
// handlers and that the pointer reaches at its centre (ComponentFinder::FindButton), and calls
// that button's onClick: every handler bound to it runs, with the guards they apply, exactly as
// when the button is clicked. A key whose buttons are all hidden, covered or switched off does
// nothing.
//
// The default bindings (DefaultBindings) are data, in DesktopKeys.cpp:
//   Space        play / pause (the visible one of the play and pause buttons)
//   Left, Right  seek 10 seconds back / forward
//   F            switch between the windowed and the full-screen layout
// Escape is not here: Input already gives Escape and the back key as one key, which the
// screens read themselves.
//
// One lives on an object that survives scene loads. Main thread only.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Input.h"

namespace app {

struct DesktopKeyBinding {
  engine::KeyCode key = engine::KeyCode::None;
  std::vector<std::string> handlers;  // "Type.Handler", tried in order
};

class DesktopKeys : public engine::Behaviour {
 public:
  static const std::vector<DesktopKeyBinding>& DefaultBindings();

  std::vector<DesktopKeyBinding> bindings = DefaultBindings();

 protected:
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // keys come with input

 private:
  void Press(const DesktopKeyBinding& binding);
};

}  // namespace app
