/*
 * Runs the player's operations for input that is not a press on one of its buttons, and keeps the
 * window's full-screen state equal to the layout's. Each frame compares both states with those
 * kept from the frame before to see which side moved. An operation passes one common set of
 * checks, then either invokes a button of the active layout or seeks through the video manager.
 * The text handed back tells the caller what ran, and an empty result that nothing did.
 */
#include "screens/PlayerControls.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Graphics.h"
#include "screens/ContentsOverlay.h"
#include "screens/ScreenUtil.h"
#include "screens/UIVideoComponent.h"
#include "screens/UIVideoComponentFull.h"
#include "screens/VideoPlayerBackground.h"
#include "video/VideoPlayerManager.h"

namespace UXUI {

PlayerControls* PlayerControls::Find() { return engine::FindObjectOfType<PlayerControls>(); }

void PlayerControls::Update() {
  FollowWindow();
  ScreenUtil::SetActive(pausedSign, ScreenUtil::EpisodePaused());
}

// The layout is tested first, so when both sides changed since the last frame the layout wins and
// the window is set to it.
void PlayerControls::FollowWindow() {
  engine::Graphics* graphics = engine::Graphics::Current();
  VideoPlayerBackground* background = ScreenUtil::Background();
  if (!graphics || !background) {
    return;
  }
  bool layoutFull = background->getFull();
  if (layoutFull != _layoutFull) {
    graphics->SetFullscreen(layoutFull);
    engine::Log::Info(std::string("window: full screen ") + (layoutFull ? "on" : "off") + ", as the layout");
  } else if (graphics->fullscreen() != _windowFull) {
    engine::Log::Info(std::string("window: full screen ") + (graphics->fullscreen() ? "on" : "off") +
                      "; the layout follows");
    // SwitchLayout toggles, so it is called on the component of the layout still active, not the
    // one wanted. The cast gives both branches of the conditional one pointer type.
    PlayerVideoComponent* shown = layoutFull
                                      ? static_cast<PlayerVideoComponent*>(engine::FindObjectOfType<UIVideoComponentFull>())
                                      : engine::FindObjectOfType<UIVideoComponent>();
    if (shown) {
      shown->SwitchLayout();
    }
  }
  // Both states are read again, because the branches above may have changed either. Keeping the
  // values from the start of the call would make the next frame take this method's own switch for
  // a new one.
  _layoutFull = background->getFull();
  _windowFull = graphics->fullscreen();
}

const PlayerControls::Buttons& PlayerControls::ActiveButtons() const {
  VideoPlayerBackground* background = ScreenUtil::Background();
  return background && background->getFull() ? full : windowed;
}

std::optional<std::string> PlayerControls::Perform(Action action) {
  VideoPlayerBackground* background = ScreenUtil::Background();
  ContentsOverlay* overlay = ScreenUtil::ActiveOverlay();
  if (!background || !overlay || ScreenUtil::ListShown() || background->getADPopup() || overlay->locked()) {
    return std::nullopt;
  }
  // Comes before the press, so the controls' display time is reset even when the button turns out
  // to be unset and the result is empty.
  overlay->ResetDisplayTime(false);
  const Buttons& buttons = ActiveButtons();
  switch (action) {
    case Action::PlayPause: {
      auto* manager = UXManager::VideoPlayerManager::CheckInstance() ? UXManager::VideoPlayerManager::Instance() : nullptr;
      // Anything but a playing video chooses the play button: paused, ended, or no manager yet.
      return Press(manager && manager->IsPlaying() ? buttons.pause : buttons.play);
    }
    case Action::Backward: return Press(buttons.backward);
    case Action::Forward: return Press(buttons.forward);
    case Action::SwitchLayout: return Press(buttons.layoutSwitch);
    case Action::ToStart: return SeekTo(0);
    case Action::ToEnd: return SeekTo(1);
    case Action::Previous: return Press(buttons.previous);
    case Action::Next: return Press(buttons.next);
  }
  // Reached only by a value outside the enumeration; the switch has no default, which lets a
  // compiler warn when a new action is left out.
  return std::nullopt;
}

std::optional<std::string> PlayerControls::Press(const engine::Ref<engine::Button>& button) {
  engine::Button* target = button.get();
  if (!target) {
    return std::nullopt;
  }
  target->onClick.Invoke();
  // The last handler names what the button does (the video component's, after the overlay's).
  auto listeners = target->onClick.Listeners();
  std::string handler = listeners.empty() ? "a button" : listeners.back().handlerName;
  return handler + " on '" + target->sceneObject().name() + "'";
}

std::optional<std::string> PlayerControls::SeekTo(float fraction) {
  // A seek runs no button handler that could apply its own guard, so the open popup is checked
  // here.
  if (ScreenUtil::PopupOpen() || !UXManager::VideoPlayerManager::CheckInstance()) {
    return std::nullopt;
  }
  UXManager::VideoPlayerManager::Instance()->Seek(fraction);
  // The wording fits only the two ends, 0 and 1, which are the fractions Perform passes.
  return std::string(fraction > 0 ? "seek to the end" : "seek to the start");
}

// Does not go through Perform, so its checks do not apply here; the play button's own handlers
// decide whether the press counts.
void PlayerControls::OnPausedSign() {
  ContentsOverlay* overlay = ScreenUtil::ActiveOverlay();
  if (overlay && overlay->locked()) {
    // Locked: the sign is only a picture, and the press a tap on it.
    if (VideoPlayerBackground* background = ScreenUtil::Background()) {
      engine::PointerEventData press;
      background->OnPointerDown(press);
    }
    return;
  }
  engine::Log::Info("paused sign: play");
  Press(ActiveButtons().play);
}

}  // namespace UXUI
