#include "engine/platform/Application.h"

#include "engine/core/Runtime.h"
#include "engine/platform/Platform.h"

namespace engine {

void Application::Quit(int exitCode) { Platform::Current().quitter().Quit(exitCode); }

bool Application::OpenURL(const std::string& url) { return Platform::Current().urlOpener().Open(url).ok(); }

// The opener reports a later failure on a thread of its own; it is handed to the main thread
// through the runtime's queue, and dropped once that queue is gone (the run has ended).
bool Application::OpenURL(const std::string& url, std::function<void()> onLateFailure) {
  Runtime* runtime = Runtime::TryCurrent();
  if (!runtime || !onLateFailure) {
    return OpenURL(url);
  }
  auto poster = runtime->Events().poster();
  auto onMainThread = [poster, onLateFailure = std::move(onLateFailure)] { poster->Post(onLateFailure); };
  return Platform::Current().urlOpener().Open(url, onMainThread).ok();
}

std::string Application::DeviceModel() { return Platform::Current().deviceInfo().DeviceModel(); }

std::string Application::OperatingSystem() { return Platform::Current().deviceInfo().OperatingSystem(); }

std::string Application::DeviceUniqueIdentifier() {
  return Platform::Current().deviceIdentity().DeviceUniqueIdentifier();
}

std::string Application::AndroidId() { return Platform::Current().appDeviceId().Value(); }

}  // namespace engine
