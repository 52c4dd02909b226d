#pragma once
// Test fake of AppQuitter: records every exit code asked for and quits nothing. Any thread.

#include <mutex>
#include <vector>

#include "engine/platform/AppQuitter.h"

namespace engine {

class FakeAppQuitter : public AppQuitter {
 public:
  // Any thread.
  void Quit(int exitCode) override {
    std::lock_guard lock(_mutex);
    _codes.push_back(exitCode);
  }
  // Any thread. The exit codes asked for, in order.
  std::vector<int> codes() const {
    std::lock_guard lock(_mutex);
    return _codes;
  }

 private:
  mutable std::mutex _mutex;  // guards _codes
  std::vector<int> _codes;
};

}  // namespace engine
