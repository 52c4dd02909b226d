#pragma once
// Small file reads shared by the Linux platform backends. Any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::platform_files {

// The whole text of a small file (at most 64 KiB are read), or nullopt when it cannot be read.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path);
// `text` without leading and trailing whitespace (spaces, tabs, line ends).
std::string_view Trim(std::string_view text);

}  // namespace engine::platform_files
