#pragma once
// Test fake of DeviceIdentity: answers the identifier it was given. Any thread.

#include <string>
#include <utility>

#include "engine/platform/DeviceIdentity.h"

namespace engine {

class FakeDeviceIdentity : public DeviceIdentity {
 public:
  explicit FakeDeviceIdentity(std::string deviceUniqueIdentifier) : _id(std::move(deviceUniqueIdentifier)) {}
  std::string DeviceUniqueIdentifier() const override { return _id; }

 private:
  std::string _id;
};

}  // namespace engine
