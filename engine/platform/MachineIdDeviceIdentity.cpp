/*
 * Derives the device identifier by reading the machine id afresh on each call and hashing it under
 * a label; no result is kept between calls.
 */
#include "engine/platform/MachineIdDeviceIdentity.h"

#include "engine/core/Log.h"
#include "engine/platform/KeyedHash.h"
#include "engine/platform/MachineId.h"

namespace engine {

namespace {
constexpr size_t kDeviceIdBytes = 16;  // 32 hex digits
}  // namespace

std::string MachineIdDeviceIdentity::DeviceUniqueIdentifier() const {
  return KeyedId(_options.deviceIdLabel, kDeviceIdBytes);
}

std::optional<std::string> MachineIdDeviceIdentity::ReadMachineId() const {
  // The engine:: prefix is needed: the plain name would find this member, which takes no
  // arguments, and not compile.
  return engine::ReadMachineId(_options.machineIdFiles);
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
