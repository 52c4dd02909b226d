#pragma once
// Runs a program and reads what it writes to standard output, for short queries of the desktop
// (xdg-mime). The program is started with an argument vector (posix_spawnp, searched on PATH,
// never through a shell); its standard input and error are /dev/null. Bounded: at most
// `limit` of real time and kMaxOutputBytes of output, after which the child is killed. The
// child is always reaped before the call returns. Any thread.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

// A desktop query answers in a few lines.
inline constexpr size_t kMaxOutputBytes = 64 * 1024;

// The program's standard output when it exited with status 0 within `limit`; else a failure
// that says what happened (could not start, exit status, ended by a signal, timed out).
Result<std::string> CommandOutput(const std::vector<std::string>& arguments, std::chrono::milliseconds limit);

}  // namespace engine
