#pragma once
// UXUI::PlayerControls: the player's operations for whatever is not a press on a button: the
// desktop's keys (app/core/DesktopKeys), the large paused sign over the picture, and the
// window's full-screen state.
//
// An operation presses the active layout's own button (its onClick: every handler bound to it
// runs, with the guards they apply), whether the controls are shown or not, and shows the
// controls as a tap on hidden ones would. Like a tap it does nothing while the list is shown,
// while the sibling-app offer or an episode change holds the background's _bADPopup, or while
// the lock is on. ToStart and ToEnd have no button: they seek as the seek bar does.
//
// The paused sign is shown while the player shows a paused episode (ScreenUtil::EpisodePaused);
// a tap on it plays (the play button), or while the lock is on counts as a tap on the picture.
//
// The window is full screen exactly while the full-screen layout is active. Every frame: when
// the layout has switched (its buttons, F) the window follows; when the window has changed by
// itself (the window manager, --fullscreen at the start) the layout follows, unguarded, since
// the window is a fact and not a child's tap. Leaving full screen gives the window back its
// size and place (engine::Graphics).
//
// Set by the scene builder: the two layouts' buttons and the sign. Main thread only.

#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "foundation/ComponentMembers.h"

namespace UXUI {

class PlayerControls : public engine::Behaviour {
 public:
  enum class Action { PlayPause, Backward, Forward, SwitchLayout, ToStart, ToEnd, Previous, Next };

  // One layout's buttons.
  struct Buttons {
    engine::Ref<engine::Button> play, pause, backward, forward, previous, next, layoutSwitch;
  };

  // Set by the scene builder.
  Buttons windowed;
  Buttons full;
  engine::Ref<engine::SceneObject> pausedSign;  // the large play symbol over the picture

  // The scene's one, or nullptr.
  static PlayerControls* Find();

  // Runs `action`; what it did ("Type.Handler on 'Button'", the button's last handler, or the
  // seek), or nullopt when it was ignored.
  std::optional<std::string> Perform(Action action);
  // Bound to the paused sign.
  void OnPausedSign();

  UX_MEMBERS(PlayerControls, void, UX_FIELD(windowed), UX_FIELD(full), UX_FIELD(pausedSign));

 protected:
  void Update() override;
  // Follows the window (its events wake the loop) and the paused state (changed in frames that
  // run anyway).
  double NextUpdateIn() const override { return kNoFrameNeeded; }

 private:
  void FollowWindow();
  const Buttons& ActiveButtons() const;
  static std::optional<std::string> Press(const engine::Ref<engine::Button>& button);
  static std::optional<std::string> SeekTo(float fraction);

  // The layout's and the window's full-screen state at the end of the last frame; the scene
  // opens windowed.
  bool _layoutFull = false;
  bool _windowFull = false;
};

}  // namespace UXUI
