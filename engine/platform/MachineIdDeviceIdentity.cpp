#include "engine/platform/MachineIdDeviceIdentity.h"

#include "engine/core/Log.h"
#include "engine/platform/KeyedHash.h"
#include "engine/platform/PlatformFiles.h"

namespace engine {

namespace {
constexpr size_t kDeviceIdBytes = 16;  // 32 hex digits
// What systemd writes before the machine id has been committed on a first boot.
constexpr std::string_view kUninitialized = "uninitialized";
}  // namespace

std::string MachineIdDeviceIdentity::DeviceUniqueIdentifier() const {
  return KeyedId(_options.deviceIdLabel, kDeviceIdBytes);
}

std::optional<std::string> MachineIdDeviceIdentity::ReadMachineId() const {
  for (const auto& path : _options.machineIdFiles) {
    std::optional<std::string> text = platform_files::ReadSmallFile(path);
    if (!text) {
      continue;
    }
    std::string_view id = platform_files::Trim(*text);
    if (!id.empty() && id != kUninitialized) {
      return std::string(id);
    }
  }
  return std::nullopt;
}

std::string MachineIdDeviceIdentity::KeyedId(std::string_view key, size_t bytes) const {
  std::optional<std::string> machineId = ReadMachineId();
  if (!machineId) {
    return {};
  }
  Result<std::string> hash = HmacSha256Hex(key, *machineId, bytes);
  if (!hash) {
    Log::Error("device identifier: " + hash.error());
    return {};
  }
  return hash.value();
}

}  // namespace engine
