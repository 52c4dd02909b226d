#pragma once
// Test fake of DeviceInfo: answers the texts it was given. Fixed at construction, so any thread.

#include <string>
#include <utility>

#include "engine/platform/DeviceInfo.h"

namespace engine {

class FakeDeviceInfo : public DeviceInfo {
 public:
  FakeDeviceInfo(std::string model, std::string operatingSystem)
      : _model(std::move(model)), _operatingSystem(std::move(operatingSystem)) {}
  std::string DeviceModel() const override { return _model; }
  std::string OperatingSystem() const override { return _operatingSystem; }

 private:
  std::string _model;
  std::string _operatingSystem;
};

}  // namespace engine
