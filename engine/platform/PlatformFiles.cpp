/*
 * Lets callers read small text files without handling error details, and trim the text without
 * copying it.
 */
#include "engine/platform/PlatformFiles.h"

#include "engine/data/SmallFile.h"

namespace engine::platform_files {

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
  Result<std::string> text = engine::ReadSmallFile(path, kSystemInfoFile);
  if (!text) {
    return std::nullopt;
  }
  return std::move(text).value();
}

// The result points into the caller's text, which must outlive it.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) {
    return {};
  }
  size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace engine::platform_files
