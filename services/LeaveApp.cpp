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

// Each runtime starts without a gate (a gate of an earlier runtime's scene is gone with it).
[[maybe_unused]] const bool kResetRegistered = (engine::Runtime::AddProcessReset([] { Registered().Reset(); }), true);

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
  // A later failure (the launcher exits with an error) comes back on the main thread.
  bool started = engine::Application::OpenURL(url, &LeaveApp::ShowOpenFailed);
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
