/*
 * Builds the device model and operating system texts from small system files whose locations come
 * from _paths. Each file may be missing or blank, and a fallback text or a shorter result then
 * takes its place. The system name is parsed from an os-release file, and the kernel release is
 * appended when there is one.
 */
#include "engine/platform/LinuxDeviceInfo.h"

#include <map>
#include <optional>
#include <sstream>

#include "engine/platform/PlatformFiles.h"

namespace engine {

namespace {

using platform_files::ReadSmallFile;
using platform_files::Trim;

// A shell-style os-release value: "quoted with escapes", 'quoted', or bare.
std::string UnquoteValue(std::string_view raw) {
  raw = Trim(raw);
  // The size test keeps a lone quote character from counting as both the opening and the closing
  // quote. Backslashes inside single quotes stay as they are.
  if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'') {
    return std::string(raw.substr(1, raw.size() - 2));
  }
  if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') {
    return std::string(raw);
  }
  std::string value;
  std::string_view inner = raw.substr(1, raw.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    // A backslash is dropped and the next character kept literally, so \$ gives $ and \n gives the
    // letter n. A backslash at the very end has nothing to escape and is kept.
    if (inner[i] == '\\' && i + 1 < inner.size()) {
      ++i;
    }
    value += inner[i];
  }
  return value;
}

std::map<std::string, std::string> ParseOsRelease(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::string_view trimmed = Trim(line);
    size_t equals = trimmed.find('=');
    if (trimmed.empty() || trimmed.front() == '#' || equals == std::string_view::npos) {
      continue;
    }
    // Splits at the first "=", so the value may contain more of them. A repeated key keeps its
    // last value.
    values[std::string(Trim(trimmed.substr(0, equals)))] = UnquoteValue(trimmed.substr(equals + 1));
  }
  return values;
}

// PRETTY_NAME wins when it is not empty. Otherwise NAME "Example" with VERSION_ID "12" gives
// "Example 12"; a version without a name is not used.
std::string NameFrom(const std::map<std::string, std::string>& values) {
  auto get = [&](const char* key) {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  };
  if (std::string pretty = get("PRETTY_NAME"); !pretty.empty()) {
    return pretty;
  }
  std::string name = get("NAME");
  std::string version = get("VERSION_ID");
  if (name.empty()) {
    return LinuxDeviceInfo::kUnknownSystem;
  }
  return version.empty() ? name : name + " " + version;
}

}  // namespace

std::string LinuxDeviceInfo::DeviceModel() const {
  std::optional<std::string> text = ReadSmallFile(_paths.productName);
  // The view points into text, so it is copied into a string before returning.
  std::string_view model = text ? Trim(*text) : std::string_view();
  return model.empty() ? kUnknownModel : std::string(model);
}

std::string LinuxDeviceInfo::SystemName() const {
  // The first file that can be read decides, even if it names no system; later paths are tried
  // only after a failed read.
  for (const auto& path : _paths.osRelease) {
    if (std::optional<std::string> text = ReadSmallFile(path)) {
      return NameFrom(ParseOsRelease(*text));
    }
  }
  return kUnknownSystem;
}

std::string LinuxDeviceInfo::OperatingSystem() const {
  std::string name = SystemName();
  std::optional<std::string> release = ReadSmallFile(_paths.kernelRelease);
  std::string_view trimmed = release ? Trim(*release) : std::string_view();
  // A name "Example 12" and a release "6.1.0" followed by a newline give "Example 12 (6.1.0)".
  return trimmed.empty() ? name : name + " (" + std::string(trimmed) + ")";
}

}  // namespace engine
