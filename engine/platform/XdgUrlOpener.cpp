#include "engine/platform/XdgUrlOpener.h"

#include <utility>

#include "engine/core/Log.h"

namespace engine {

XdgUrlOpener::XdgUrlOpener(std::string program) : _program(std::move(program)) {}

Result<void> XdgUrlOpener::Open(const std::string& url) {
  if (url.empty()) {
    Log::Error("OpenURL refused an empty URL");
    return Failure{"refused to open an empty URL"};
  }
  Result<void> started = _children.Spawn({_program, url}, "OpenURL", " for " + url);
  if (!started) {
    Log::Error("OpenURL " + started.error());
  }
  return started;
}

}  // namespace engine
