#include "services/LeaveApp.h"

#include <utility>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/Config.h"
#include "engine/platform/Application.h"
#include "services/AdsConfigKeys.h"

namespace UXUI {

namespace {

engine::Ref<engine::Behaviour>& Registered() {
  static engine::Ref<engine::Behaviour> gate;
  return gate;
}

bool GateOn() {
  engine::Config& config = engine::Config::Global();
  DefineAdsConfigKeys(config);  // does nothing once defined
  return config.GetBool(config_keys::kParentGate);
}

}  // namespace

void LeaveApp::Register(engine::Behaviour& gate) { Registered().Reset(&gate); }

void LeaveApp::Unregister(const engine::Behaviour& gate) {
  if (Registered().get() == &gate) {
    Registered().Reset();
  }
}

LeaveApp::Gate* LeaveApp::Current() { return dynamic_cast<Gate*>(Registered().get()); }

void LeaveApp::Leave(const char* who, std::function<void()> go) {
  if (!go) {
    return;
  }
  if (!GateOn()) {
    go();
    return;
  }
  Gate* gate = Current();
  if (!gate) {
    engine::Log::Error(std::string(who) + ": the grown-ups' gate is on but this scene has none; nothing opens");
    return;
  }
  gate->Ask(std::move(go));
}

bool LeaveApp::OpenURL(const std::string& url) {
  // The launcher reports a later failure on its own thread; the message is shown on the main
  // thread, and not at all once the runtime is gone.
  engine::Runtime* runtime = engine::Runtime::TryCurrent();
  auto poster = runtime ? runtime->Events().poster() : nullptr;
  bool started = engine::Application::OpenURL(url, [poster] {
    if (poster) {
      poster->Post(&LeaveApp::ShowOpenFailed);
    }
  });
  if (!started) {
    ShowOpenFailed();
  }
  return started;
}

void LeaveApp::ShowOpenFailed() {
  if (Gate* gate = Current()) {
    gate->ShowOpenFailed();
  } else {
    engine::Log::Warning("Couldn't open the page (no screen to say so)");
  }
}

}  // namespace UXUI
