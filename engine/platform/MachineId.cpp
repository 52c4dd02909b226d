#include "engine/platform/MachineId.h"

#include <string_view>

#include "engine/platform/PlatformFiles.h"

namespace engine {

namespace {
// What systemd writes before the machine id has been committed on a first boot.
constexpr std::string_view kUninitialized = "uninitialized";
}  // namespace

std::vector<std::filesystem::path> DefaultMachineIdFiles() {
  return {"/etc/machine-id", "/var/lib/dbus/machine-id"};
}

std::optional<std::string> ReadMachineId(const std::vector<std::filesystem::path>& files) {
  for (const auto& path : files) {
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

}  // namespace engine
