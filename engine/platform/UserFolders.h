#pragma once
// The user's own folders: the home (never a shared folder in its place), the XDG base folders
// under it, and private folders made for the app's data and cache.
// Any thread (HomeFolder logs once where the home came from the passwd database).

#include <filesystem>

#include "engine/core/Result.h"

namespace engine {

// The user's home folder: $HOME when it is an absolute path, else the home of the user's
// passwd entry. Fails with a message that says what to set when there is neither: the app has
// no folder of its own then and does not borrow a shared one.
Result<std::filesystem::path> HomeFolder();

// $XDG_<name>_HOME when it is an absolute path, else HomeFolder() / `fallback`
// ("XDG_DATA_HOME", ".local/share").
Result<std::filesystem::path> XdgHome(const char* variable, const char* fallback);

// Creates `folder` and each missing folder above it with mode 0700 (only the user may list or
// enter them); folders that exist are left as they are. Fails naming the folder it could not
// make.
Result<void> CreatePrivateFolders(const std::filesystem::path& folder);

}  // namespace engine
