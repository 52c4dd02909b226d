#pragma once
// MediaLocation: a player's source string turned into what FFmpeg opens. Accepted: a file
// path, a file:// URL (percent-encoded, host empty or "localhost") and http:// or https://
// URLs (handed to FFmpeg's own protocols as they are). Internal to engine/media. Any thread.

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

// "%41" -> "A"; fails on a '%' that is not followed by two hex digits.
Result<std::string> PercentDecode(std::string_view text);

}  // namespace engine
