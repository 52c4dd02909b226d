#pragma once
// Test fake of InstalledApps: the packages given are installed; Launch records the package and
// starts nothing, and refuses (without recording) one that is not installed. Any thread.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/InstalledApps.h"

namespace engine {

class FakeInstalledApps : public InstalledApps {
 public:
  FakeInstalledApps() = default;
  explicit FakeInstalledApps(std::set<std::string> installed) : _installed(std::move(installed)) {}

  // Any thread.
  bool IsInstalled(const std::string& packageId) const override {
    std::lock_guard lock(_mutex);
    return _installed.count(packageId) > 0;
  }
  // Any thread.
  Result<void> Launch(const std::string& packageId) override {
    std::lock_guard lock(_mutex);
    if (_installed.count(packageId) == 0) {
      return Failure{packageId + " is not installed"};
    }
    _launched.push_back(packageId);
    return {};
  }
  // Any thread. Installs one more package.
  void Install(const std::string& packageId) {
    std::lock_guard lock(_mutex);
    _installed.insert(packageId);
  }
  // Any thread. The packages launched, in order.
  std::vector<std::string> launched() const {
    std::lock_guard lock(_mutex);
    return _launched;
  }

 private:
  mutable std::mutex _mutex;  // guards _installed and _launched
  std::set<std::string> _installed;
  std::vector<std::string> _launched;
};

}  // namespace engine
