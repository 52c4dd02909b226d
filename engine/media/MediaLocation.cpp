#include "engine/media/MediaLocation.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

// Lowers only `text`, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// "scheme://" at the start, with a scheme of letters, digits, '+', '-' or '.'.
bool HasScheme(std::string_view text) {
  size_t colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) {
    return false;
  }
  return std::all_of(text.begin(), text.begin() + colon, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

Result<MediaLocation> ParseFileUrl(std::string_view source) {
  std::string_view rest = source.substr(7);  // after "file://"
  if (StartsWithNoCase(rest, "localhost/")) {
    // Removes nine of the ten matched characters: the slash stays, as the start of the absolute
    // path.
    rest.remove_prefix(9);
  }
  if (rest.empty() || rest.front() != '/') {
    return Failure{"Cannot open " + std::string(source) + ": a file URL must name an absolute path on this machine"};
  }
  auto path = PercentDecode(rest);
  if (!path) {
    return Failure{"Cannot open " + std::string(source) + ": " + path.error()};
  }
  MediaLocation location = MediaLocation::ForFile(path.value());
  // ForFile set this to the decoded path; messages show the URL as it was given.
  location.display = std::string(source);
  return location;
}

}  // namespace

Result<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: for "%4", i + 2 equals the size, so both become -1 and
    // decoding fails.
    int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      return Failure{"broken percent escape at character " + std::to_string(i + 1)};
    }
    out.push_back(static_cast<char>(high * 16 + low));
    // Steps over the digits, so output is not decoded twice: "%2541" gives "%41", not "A".
    i += 2;
  }
  return out;
}

std::string FileUrlOf(std::string_view path) {
  std::string url = "file://";
  url.reserve(url.size() + path.size());
  for (char c : path) {
    url += c == '%' ? std::string_view("%25") : std::string_view(&c, 1);
  }
  return url;
}

MediaLocation MediaLocation::ForFile(const std::string& path) {
  // The "file:" prefix keeps a path with a colon from being read as a protocol name.
  return MediaLocation{"file:" + path, path, false, false};
}

Result<MediaLocation> MediaLocation::Parse(std::string_view source) {
  if (source.empty()) {
    return Failure{"Cannot open the video: no source is set"};
  }
  if (StartsWithNoCase(source, "file://")) {
    return ParseFileUrl(source);
  }
  bool https = StartsWithNoCase(source, "https://");
  if (https || StartsWithNoCase(source, "http://")) {
    return MediaLocation{std::string(source), std::string(source), true, https};
  }
  // Comes after the file and http(s) tests, since those URLs have a scheme too.
  if (HasScheme(source)) {
    return Failure{"Cannot open " + std::string(source) + ": only files and http(s) URLs are played"};
  }
  return ForFile(std::string(source));
}

}  // namespace engine
