/*
 * Turns keys that went down this frame into operations of UXUI::PlayerControls and logs what came
 * of each. Update walks the instance's own list, which starts as a copy of DefaultBindings, and
 * looks the controls up anew for each key that fires, so no pointer to them outlives one pass of
 * the loop.
 */
#include "app/core/DesktopKeys.h"

#include <string>

#include "engine/core/Log.h"

namespace app {

namespace {

using Action = UXUI::PlayerControls::Action;

// For the log line only: a bound key without a case here still acts but is logged as "?".
const char* KeyName(engine::KeyCode key) {
  switch (key) {
    case engine::KeyCode::Space: return "space";
    case engine::KeyCode::LeftArrow: return "left";
    case engine::KeyCode::RightArrow: return "right";
    case engine::KeyCode::F: return "f";
    case engine::KeyCode::Home: return "home";
    case engine::KeyCode::End: return "end";
    case engine::KeyCode::MediaPlayPause: return "media_playpause";
    case engine::KeyCode::MediaNext: return "media_next";
    case engine::KeyCode::MediaPrevious: return "media_previous";
    default: return "?";
  }
}

}  // namespace

const std::vector<DesktopKeyBinding>& DesktopKeys::DefaultBindings() {
  static const std::vector<DesktopKeyBinding> bindings{
      {engine::KeyCode::Space, Action::PlayPause},          {engine::KeyCode::MediaPlayPause, Action::PlayPause},
      {engine::KeyCode::LeftArrow, Action::Backward},       {engine::KeyCode::RightArrow, Action::Forward},
      {engine::KeyCode::F, Action::SwitchLayout},           {engine::KeyCode::Home, Action::ToStart},
      {engine::KeyCode::End, Action::ToEnd},                {engine::KeyCode::MediaNext, Action::Next},
      {engine::KeyCode::MediaPrevious, Action::Previous},
  };
  return bindings;
}

void DesktopKeys::Update() {
  for (const DesktopKeyBinding& binding : bindings) {
    if (!engine::Input::GetKeyDown(binding.key)) {
      continue;
    }
    UXUI::PlayerControls* controls = UXUI::PlayerControls::Find();
    // Missing controls and an operation that returns nothing both end as nullopt, so the log says
    // "ignored" for either.
    auto done = controls ? controls->Perform(binding.action) : std::nullopt;
    engine::Log::Info(std::string("desktop key ") + KeyName(binding.key) + ": " + (done ? *done : "ignored"));
  }
}

}  // namespace app
