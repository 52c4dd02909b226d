#pragma once
// InstalledApps: which other apps the device can launch, by package identifier, and launching
// one. The Linux backend is DesktopEntryApps (freedesktop desktop entries); FakeInstalledApps
// holds a set of packages and records launches. Reached through
// Platform::Current().installedApps(). Any thread.

#include <string>

#include "engine/core/Result.h"

namespace engine {

class InstalledApps {
 public:
  virtual ~InstalledApps() = default;
  // Any thread. True when `packageId` names an app that the device can launch.
  virtual bool IsInstalled(const std::string& packageId) const = 0;
  // Any thread. Starts the app of `packageId`. Fails, and starts nothing, when it is not
  // installed or its launcher cannot be run; every failure is logged naming the package.
  virtual Result<void> Launch(const std::string& packageId) = 0;
};

}  // namespace engine
