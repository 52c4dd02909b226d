#pragma once
// Test fake of UrlOpener: records every URL it is given and opens nothing. An empty URL is
// refused as the real opener refuses it. The desktop it stands for has handlers for the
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
  // Any thread.
  Result<void> Open(const std::string& url) override {
    if (url.empty()) {
      return Failure{"refused to open an empty URL"};
    }
    std::lock_guard lock(_mutex);
    _urls.push_back(url);
    return {};
  }
  // Any thread. The URLs opened, in order.
  std::vector<std::string> urls() const {
    std::lock_guard lock(_mutex);
    return _urls;
  }

 private:
  const std::vector<std::string> _handledSchemes;
  mutable std::mutex _mutex;  // guards _urls
  std::vector<std::string> _urls;
};

}  // namespace engine
