#pragma once
// MediaLocation: a player's source string turned into what FFmpeg opens. Accepted: a file
// path, a file:// URL (percent-encoded, host empty or "localhost") and http:// or https://
// URLs (handed to FFmpeg's own protocols as they are). Internal to engine/media, but for
// FileUrlOf and PercentDecode, which the layers above use to make and read file URLs. Any thread.

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

struct MediaLocation {
  std::string ffmpegUrl;  // "file:/abs/path" for files, the URL itself for the network
  std::string display;    // the source as given, for messages
  bool network = false;   // http or https
  bool https = false;

  // `source` as a location; fails for an empty source, another URL scheme, or a file:// URL
  // with a host or a broken percent escape.
  static Result<MediaLocation> Parse(std::string_view source);
  // A local file.
  static MediaLocation ForFile(const std::string& path);
};

// "%41" -> "A"; fails on a '%' that is not followed by two hex digits. Any thread.
Result<std::string> PercentDecode(std::string_view text);

// The file:// URL of the local `path`: its '%' signs escaped as "%25", the one character that
// Parse decodes, so every name comes back as it was ("pct100%.mp4", "sp%41ce.mp4"); any other
// path reads the same in the URL. Any thread.
std::string FileUrlOf(std::string_view path);

}  // namespace engine
