#pragma once
// Utf8: the one UTF-8 decoder of the project, for texts drawn on screen, texts read from files
// and pages read from the network.
//
// Well-formed UTF-8 only: no overlong forms, no surrogates (U+D800..U+DFFF), nothing above
// U+10FFFF. Bad bytes follow Unicode's "maximal subpart" practice (also the WHATWG Encoding
// Standard's): each maximal ill-formed subsequence, the longest start of a sequence that could
// still have become valid, or else one byte, reads as one U+FFFD. So "\xE2\x82x" is U+FFFD "x"
// and "\xC0\xAF" (overlong) is two U+FFFD. Any thread; no state.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Utf8 {
 public:
  static constexpr char32_t kReplacement = 0xFFFD;
  // U+FFFD encoded.
  static constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

  struct Sequence {
    size_t length;         // bytes, at least 1; of the maximal ill-formed subpart when !valid
    char32_t codePoint;    // kReplacement when !valid
    bool valid;
  };

  // The sequence that starts at byte `at` of `text` (at < text.size()).
  static Sequence Next(std::string_view text, size_t at);
  // Every code point of `text`, bad bytes as U+FFFD.
  static std::vector<char32_t> Decode(std::string_view text);
  // `text` with each ill-formed subpart replaced by U+FFFD's bytes; valid text comes back as it
  // was, a byte-order mark included.
  static std::string Sanitize(std::string text);
  // Appends the UTF-8 form of `codePoint` (one that is not a valid scalar value as U+FFFD).
  static void Append(std::string& text, char32_t codePoint);
};

}  // namespace engine
