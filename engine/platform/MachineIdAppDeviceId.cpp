/*
 * Hashes the machine id, read afresh on each call, with the package id as key, and turns either
 * kind of failure into an empty string.
 */
#include "engine/platform/MachineIdAppDeviceId.h"

#include <optional>

#include "engine/core/Log.h"
#include "engine/platform/KeyedHash.h"

namespace engine {

namespace {
constexpr size_t kIdBytes = 8;  // 16 hex digits, the length of an Android ID
}  // namespace

std::string MachineIdAppDeviceId::Value() const {
  std::optional<std::string> machineId = ReadMachineId(_options.machineIdFiles);
  if (!machineId) {
    // Unlike a hash failure, this case is not logged here.
    return {};
  }
  Result<std::string> hash = HmacSha256Hex(_options.packageId, *machineId, kIdBytes);
  if (!hash) {
    Log::Error("app device id: " + hash.error());
    return {};
  }
  return hash.value();
}

}  // namespace engine
