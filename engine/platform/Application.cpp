#include "engine/platform/Application.h"

#include "engine/platform/Platform.h"

namespace engine {

void Application::Quit(int exitCode) { Platform::Current().quitter().Quit(exitCode); }

bool Application::OpenURL(const std::string& url) { return Platform::Current().urlOpener().Open(url).ok(); }

bool Application::OpenURL(const std::string& url, std::function<void()> onLateFailure) {
  return Platform::Current().urlOpener().Open(url, std::move(onLateFailure)).ok();
}

std::string Application::DeviceModel() { return Platform::Current().deviceInfo().DeviceModel(); }

std::string Application::OperatingSystem() { return Platform::Current().deviceInfo().OperatingSystem(); }

std::string Application::DeviceUniqueIdentifier() {
  return Platform::Current().deviceIdentity().DeviceUniqueIdentifier();
}

std::string Application::AndroidId() { return Platform::Current().appDeviceId().Value(); }

}  // namespace engine
