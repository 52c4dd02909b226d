#pragma once
// Test fake of UrlOpener: records every URL it is given and opens nothing. An empty URL is
// refused as the real opener refuses it; after Refuse(true) every URL is refused (a machine
// without a launcher) and none is recorded. The desktop it stands for has handlers for the
// schemes given to its constructor only (none by default). Any thread.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/UrlOpener.h"

namespace engine {

class FakeUrlOpener : public UrlOpener {
 public:
  explicit FakeUrlOpener(std::vector<std::string> handledSchemes = {}) : _handledSchemes(std::move(handledSchemes)) {}
  bool HasSchemeHandler(const std::string& scheme) override {
    return std::find(_handledSchemes.begin(), _handledSchemes.end(), scheme) != _handledSchemes.end();
  }
  using UrlOpener::Open;

  // Any thread.
  Result<void> Open(const std::string& url) override {
    if (url.empty()) {
      return Failure{"refused to open an empty URL"};
    }
    std::lock_guard lock(_mutex);
    if (_refuse) {
      return Failure{"could not start the launcher for " + url};
    }
    _urls.push_back(url);
    return {};
  }
  // Any thread. Whether every later URL is refused.
  void Refuse(bool refuse) {
    std::lock_guard lock(_mutex);
    _refuse = refuse;
  }
  // Any thread. The URLs opened, in order.
  std::vector<std::string> urls() const {
    std::lock_guard lock(_mutex);
    return _urls;
  }

 private:
  const std::vector<std::string> _handledSchemes;
  mutable std::mutex _mutex;  // guards _urls and _refuse
  std::vector<std::string> _urls;
  bool _refuse = false;
};

}  // namespace engine
