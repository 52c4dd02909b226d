/*
 * Turns a missing player, a missing clip or a playback error into a single scene load. Awake and
 * the error handler only set a flag through GiveUp, and Update acts on it.
 */
#include "screens/scenes/LogoFailureSkip.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"

namespace UXUI {

void LogoFailureSkip::Awake() {
  engine::VideoPlayer* logo = player.get();
  if (!logo) {
    GiveUp("the scene has no logo player");
    return;
  }
  if (!logo->clip()) {
    GiveUp("the logo clip is missing");
    return;
  }
  _error = logo->errorReceived.Subscribe(
      [this](engine::VideoPlayer&, const std::string& message) { GiveUp("the logo cannot play: " + message); });
}

void LogoFailureSkip::GiveUp(const std::string& why) {
  if (!_skip) {
    engine::Log::Warning("Logo: " + why + "; going on to " + nextScene);
  }
  _skip = true;
}

void LogoFailureSkip::Update() {
  // _loaded keeps further updates from asking for the scene again.
  if (_skip && !_loaded) {
    _loaded = true;
    engine::Runtime::Current().Scenes().LoadScene(nextScene);
  }
}

}  // namespace UXUI
