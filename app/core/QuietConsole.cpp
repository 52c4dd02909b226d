#include "app/core/QuietConsole.h"

#include <algorithm>
#include <array>

namespace app {

namespace {

// The starts of the warning-level lines of a run that goes well.
constexpr std::array<std::string_view, 4> kRoutineWarnings = {
    "android_id : ",            // the device's id, at the play scene's start
    "uuid : ",                  // the device's unique identifier, with it
    "featuredURL       :   ",   // the featured link, once fetched
    "playCount.ret   ",         // the event server's answer to a play count
};

}  // namespace

bool ShownOnQuietConsole(engine::LogLevel level, std::string_view text) {
  if (level == engine::LogLevel::Info) {
    return false;
  }
  return level == engine::LogLevel::Error ||
         std::none_of(kRoutineWarnings.begin(), kRoutineWarnings.end(),
                      [text](std::string_view start) { return text.starts_with(start); });
}

}  // namespace app
