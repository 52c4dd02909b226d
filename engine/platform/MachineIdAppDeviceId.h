#pragma once
// The Linux backend of AppDeviceId:
//
//   Value() = the first 8 bytes of HMAC-SHA256(key = the app's package id, message = machine
//             id), as 16 lowercase hex digits
//
// so it has the form of an Android ID, is the same on every run of this app on this machine,
// and is unrelated to the machine id and to the engine's DeviceUniqueIdentifier (which uses
// another key). Empty when no machine id can be read (MachineId.h); a hash failure is logged
// and also gives empty. The key and the files can be replaced (tests). Any thread.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/AppDeviceId.h"
#include "engine/platform/MachineId.h"

namespace engine {

class MachineIdAppDeviceId : public AppDeviceId {
 public:
  // The app's package identifier: the key that scopes the id to this app.
  static constexpr const char* kDefaultPackageId = "com.Tovikmooreng.du02";

  struct Options {
    std::vector<std::filesystem::path> machineIdFiles = DefaultMachineIdFiles();
    std::string packageId = kDefaultPackageId;  // HMAC key
  };

  MachineIdAppDeviceId() = default;
  explicit MachineIdAppDeviceId(Options options) : _options(std::move(options)) {}

  // Any thread.
  std::string Value() const override;

 private:
  Options _options;
};

}  // namespace engine
