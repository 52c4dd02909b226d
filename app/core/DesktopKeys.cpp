#include "app/core/DesktopKeys.h"

#include "app/core/ComponentFinder.h"
#include "engine/core/Log.h"

namespace app {

namespace {

const char* KeyName(engine::KeyCode key) {
  switch (key) {
    case engine::KeyCode::Escape: return "escape";
    case engine::KeyCode::Space: return "space";
    case engine::KeyCode::Return: return "return";
    case engine::KeyCode::LeftArrow: return "left";
    case engine::KeyCode::RightArrow: return "right";
    case engine::KeyCode::UpArrow: return "up";
    case engine::KeyCode::DownArrow: return "down";
    case engine::KeyCode::F: return "f";
    case engine::KeyCode::L: return "l";
    case engine::KeyCode::Q: return "q";
    default: return "?";
  }
}

}  // namespace

const std::vector<DesktopKeyBinding>& DesktopKeys::DefaultBindings() {
  // The windowed layout's video component first, then the full-screen one's; only the active
  // layout's buttons are shown, so one of them answers.
  static const std::vector<DesktopKeyBinding> bindings{
      {engine::KeyCode::Space, {"UIVideoComponent.onPlay", "UIVideoComponentFull.onPlay"}},
      {engine::KeyCode::LeftArrow, {"UIVideoComponent.OnBackward", "UIVideoComponentFull.OnBackward"}},
      {engine::KeyCode::RightArrow, {"UIVideoComponent.OnForward", "UIVideoComponentFull.OnForward"}},
      {engine::KeyCode::F, {"UIVideoComponent.onFullScreen", "UIVideoComponentFull.onFullScreen"}},
  };
  return bindings;
}

void DesktopKeys::Update() {
  for (const DesktopKeyBinding& binding : bindings) {
    if (engine::Input::GetKeyDown(binding.key)) {
      Press(binding);
    }
  }
}

void DesktopKeys::Press(const DesktopKeyBinding& binding) {
  for (const std::string& handler : binding.handlers) {
    auto button = ComponentFinder::FindButton(handler, std::nullopt);
    if (button) {
      engine::Log::Info(std::string("desktop key ") + KeyName(binding.key) + ": " + handler + " on '" +
                        button.value()->sceneObject().name() + "'");
      button.value()->onClick.Invoke();
      return;
    }
  }
}

}  // namespace app
