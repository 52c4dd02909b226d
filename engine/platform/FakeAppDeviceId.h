#pragma once
// Test fake of AppDeviceId: answers the id it was given. Any thread.

#include <string>
#include <utility>

#include "engine/platform/AppDeviceId.h"

namespace engine {

class FakeAppDeviceId : public AppDeviceId {
 public:
  explicit FakeAppDeviceId(std::string value) : _value(std::move(value)) {}
  std::string Value() const override { return _value; }

 private:
  std::string _value;
};

}  // namespace engine
