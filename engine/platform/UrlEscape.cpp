/*
 * Escapes text byte by byte for a URL query, without checking that it is valid UTF-8.
 */
#include "engine/platform/UrlEscape.h"

namespace engine {

namespace {

bool KeptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

}  // namespace

std::string EscapeURL(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size() * 3);
  for (char ch : text) {
    // Plain char may be signed: without the cast, a byte such as 0xED could be negative and c >> 4
    // would index before kHex.
    auto c = static_cast<unsigned char>(ch);
    if (KeptAsIs(c)) {
      escaped += ch;
    } else if (c == ' ') {
      escaped += '+';
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0x0f];
    }
  }
  return escaped;
}

}  // namespace engine
