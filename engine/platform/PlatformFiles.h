#pragma once
// Small file reads shared by the Linux platform backends. Any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::platform_files {

// The whole text of a small system file (a regular file of at most 64 KiB, see
// engine/data/SmallFile.h), or nullopt when it cannot be read or is not one.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path);
// `text` without leading and trailing whitespace (spaces, tabs, line ends).
std::string_view Trim(std::string_view text);

}  // namespace engine::platform_files
