#pragma once
// DeviceIdentity: identifiers of this device that stay the same across runs of the app and
// never reveal the machine's own secret. The Linux backend is MachineIdDeviceIdentity;
// FakeDeviceIdentity answers a fixed identifier. Reached through
// Platform::Current().deviceIdentity(). Any thread.

#include <string>

namespace engine {

class DeviceIdentity {
 public:
  virtual ~DeviceIdentity() = default;
  // Any thread. The device's unique identifier for this app, or empty when it cannot be made.
  virtual std::string DeviceUniqueIdentifier() const = 0;
};

}  // namespace engine
