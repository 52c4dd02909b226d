#pragma once
// The Linux backend of DeviceInfo, read from files each time it is asked (they are tiny).
//
// DeviceModel(): the firmware's product name (/sys/class/dmi/id/product_name) without
// surrounding whitespace; "Linux PC" when it cannot be read or is empty.
//
// OperatingSystem(): "<name> (<kernel release>)", e.g. "Debian GNU/Linux 12 (bookworm)
// (6.1.0-18-amd64)". <name> is PRETTY_NAME of the first os-release file that can be read
// (/etc/os-release, then /usr/lib/os-release); without PRETTY_NAME it is NAME followed by
// " " and VERSION_ID when that is set, and "Linux" when neither is there. The kernel release is
// /proc/sys/kernel/osrelease (the release uname reports); when it cannot be read the
// parenthesis is left out. os-release values may be quoted with " or ' and use backslash
// escapes inside double quotes; lines starting with # are comments.
//
// Every path can be replaced (tests point them at fixture files). Any thread.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/DeviceInfo.h"

namespace engine {

class LinuxDeviceInfo : public DeviceInfo {
 public:
  struct Paths {
    std::filesystem::path productName = "/sys/class/dmi/id/product_name";
    std::vector<std::filesystem::path> osRelease = {"/etc/os-release", "/usr/lib/os-release"};
    std::filesystem::path kernelRelease = "/proc/sys/kernel/osrelease";
  };

  static constexpr const char* kUnknownModel = "Linux PC";
  static constexpr const char* kUnknownSystem = "Linux";

  LinuxDeviceInfo() = default;
  explicit LinuxDeviceInfo(Paths paths) : _paths(std::move(paths)) {}

  // Any thread.
  std::string DeviceModel() const override;
  // Any thread.
  std::string OperatingSystem() const override;

 private:
  std::string SystemName() const;

  Paths _paths;
};

}  // namespace engine
