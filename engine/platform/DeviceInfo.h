#pragma once
// DeviceInfo: the device's model and operating system as texts for reports and support mail.
// The Linux backend is LinuxDeviceInfo; FakeDeviceInfo answers fixed texts. Reached through
// Platform::Current().deviceInfo(). Any thread.

#include <string>

namespace engine {

class DeviceInfo {
 public:
  virtual ~DeviceInfo() = default;
  // Any thread. The device model, never empty.
  virtual std::string DeviceModel() const = 0;
  // Any thread. The operating system's name and version, never empty.
  virtual std::string OperatingSystem() const = 0;
};

}  // namespace engine
