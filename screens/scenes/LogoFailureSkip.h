#pragma once
// UXUI::LogoFailureSkip: keeps a logo scene from holding the app on a dark screen for ever when
// its logo cannot play. The logo components wait for the end of the video and nothing else, so a
// logo clip that is missing from the resources, or that the player reports as broken, would never
// end; this then loads the scene the logo leads to on the next frame, with a warning. A logo that
// plays is left entirely to the logo component. Set by the scene builder before Awake. Main
// thread only.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/media/VideoPlayer.h"
#include "foundation/ComponentMembers.h"

namespace UXUI {

class LogoFailureSkip : public engine::Behaviour {
 public:
  engine::Ref<engine::VideoPlayer> player;
  std::string nextScene;  // the scene the logo leads to

  // Whether the logo was given up (a missing clip or a playback error).
  bool skipping() const { return _skip; }

  UX_MEMBERS(LogoFailureSkip, void, UX_FIELD(player), UX_FIELD(nextScene));

 protected:
  void Awake() override;
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // the failure comes as a player event

 private:
  void GiveUp(const std::string& why);

  engine::Subscription _error;
  bool _skip = false;
  bool _loaded = false;
};

}  // namespace UXUI
