#pragma once
// What the app makes sure of about its process and its user before anything else: standard
// descriptors that are open, writes to a closed pipe that fail instead of killing the app, the
// user's own home folder (never a shared one) and private folders for the app's data.
// Main thread, at start.

#include <filesystem>

#include "engine/core/Result.h"

namespace app {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the app
// opens later gets one of those numbers (a log line written to "standard error" would land in
// it), and ignores SIGPIPE, so a write to a pipe whose reader has gone fails with EPIPE (logging
// to it stops mattering) instead of ending the app, and bounds glibc's heaps to two (unless
// MALLOC_ARENA_MAX is set). Call first thing in main(), before any thread starts.
void PrepareProcess();

// The user's home folder: $HOME when it is an absolute path, else the home of the user's
// passwd entry. Fails with a message that says what to set when there is neither: the app has
// no folder of its own then and does not borrow a shared one.
engine::Result<std::filesystem::path> HomeFolder();

// $XDG_<name>_HOME when it is an absolute path, else HomeFolder() / `fallback`
// ("XDG_DATA_HOME", ".local/share").
engine::Result<std::filesystem::path> XdgHome(const char* variable, const char* fallback);

// Creates `folder` and each missing folder above it with mode 0700 (only the user may list or
// enter them); folders that exist are left as they are. Fails naming the folder it could not
// make.
engine::Result<void> CreatePrivateFolders(const std::filesystem::path& folder);

}  // namespace app
