#pragma once
// The Linux backend of DeviceIdentity: identifiers derived from the machine id
// (/etc/machine-id, else /var/lib/dbus/machine-id; the text without surrounding whitespace)
// with a keyed hash, so the raw id never leaves this class and each key gives an unrelated
// value.
//
// DeviceUniqueIdentifier() = the first 16 bytes of HMAC-SHA256(key = deviceIdLabel,
// message = machine id), as 32 lowercase hex digits. Empty when no machine id can be read (a
// missing or empty file, or systemd's "uninitialized" placeholder of an early boot).
//
// The file paths can be replaced (tests point them at fixture files). Any thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/DeviceIdentity.h"
#include "engine/platform/MachineId.h"

namespace engine {

class MachineIdDeviceIdentity : public DeviceIdentity {
 public:
  static constexpr const char* kDefaultDeviceIdLabel = "com.Tovikmooreng.du02/deviceUniqueIdentifier";

  struct Options {
    std::vector<std::filesystem::path> machineIdFiles = DefaultMachineIdFiles();
    std::string deviceIdLabel = kDefaultDeviceIdLabel;  // HMAC key of DeviceUniqueIdentifier
  };

  MachineIdDeviceIdentity() = default;
  explicit MachineIdDeviceIdentity(Options options) : _options(std::move(options)) {}

  // Any thread.
  std::string DeviceUniqueIdentifier() const override;

 private:
  // The machine id from the first readable file, or nullopt.
  std::optional<std::string> ReadMachineId() const;
  // The first `bytes` bytes of HMAC-SHA256(`key`, machine id) as hex; empty without a machine
  // id or when the hash fails (logged).
  std::string KeyedId(std::string_view key, size_t bytes) const;

  Options _options;
};

}  // namespace engine
