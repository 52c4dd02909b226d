#pragma once
// What the terminal shows of the log on a normal start (without --verbose): warnings and errors,
// that is what went wrong, but not the few notes that the app writes at warning level on every
// run that goes well (the device ids at start, the featured link, a play count's answer). The
// log file (--log) and the automation's waitfor still see every line. Any thread.

#include <string_view>

#include "engine/core/Log.h"

namespace app {

// An engine::Log::ConsoleFilter.
bool ShownOnQuietConsole(engine::LogLevel level, std::string_view text);

}  // namespace app
