#pragma once
// AppDeviceId: the device identifier that the app reports as its Android ID (the play-count
// report's `identify`, the identity text of the player screen). It is stable for this app on
// this machine, differs from app to app, and never reveals the machine's own id. The Linux
// backend is MachineIdAppDeviceId; FakeAppDeviceId answers a fixed value. Reached through
// Platform::Current().appDeviceId() or Application::AndroidId(). Any thread.

#include <string>

namespace engine {

class AppDeviceId {
 public:
  virtual ~AppDeviceId() = default;
  // Any thread. 16 lowercase hex digits, or empty when the device has no id to derive from.
  virtual std::string Value() const = 0;
};

}  // namespace engine
