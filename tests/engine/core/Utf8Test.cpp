// The one UTF-8 decoder: well-formed text comes back as it is, each maximal ill-formed
// subsequence as one U+FFFD, in code points and in bytes alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Utf8.h"

namespace {

using engine::Utf8;
using Points = std::vector<char32_t>;
constexpr char32_t kBad = 0xFFFD;

TEST(Utf8Test, DecodesWellFormedTextAndReplacesEachIllFormedSubpartOnce) {
  struct Case {
    const char* name;
    std::string bytes;
    Points points;
  };
  // How many marks a broken sequence gives depends on how far it could still have become valid. E2
  // 82 is the start of a valid three-byte character, so both bytes fall under one mark. E0 80 is
  // not, since E0 must be followed by A0 to BF, so E0, 80 and AF give three.
  const Case cases[] = {
      {"ascii, Hangul and an astral sign", "a\xED\x86\xA0\xF0\x9F\x8E\x88", {U'a', 0xD1A0, 0x1F388}},
      {"byte-order mark kept", "\xEF\xBB\xBFhi", {0xFEFF, U'h', U'i'}},
      {"valid edges", "\x7F\xC2\x80\xED\x9F\xBF\xF4\x8F\xBF\xBF", {0x7F, 0x80, 0xD7FF, 0x10FFFF}},
      {"lone continuation", "a\x80z", {U'a', kBad, U'z'}},
      {"never valid bytes", "\xFE\xFF\xF5\xC1", {kBad, kBad, kBad, kBad}},
      {"overlong two-byte", "\xC0\xAF", {kBad, kBad}},
      {"overlong three-byte", "\xE0\x80\xAF", {kBad, kBad, kBad}},
      {"surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
      {"truncated before text", "\xE2\x82x", {kBad, U'x'}},
      {"truncated four-byte", "\xF0\x9F\x8Ex", {kBad, U'x'}},
      {"truncated at the end", "ok\xF0\x9F\x8E", {U'o', U'k', kBad}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8::Decode(c.bytes), c.points);
    std::string encoded;
    // The expected bytes are built from the same points, each mark becoming EF BF BD, so one table
    // checks both functions.
    for (char32_t point : c.points) {
      Utf8::Append(encoded, point);
    }
    EXPECT_EQ(Utf8::Sanitize(c.bytes), encoded) << "bytes and code points agree";
  }
  std::string outside;
  // D800 is the first surrogate and 110000 is one past the last code point; each is written as the
  // replacement mark.
  Utf8::Append(outside, 0xD800);
  Utf8::Append(outside, 0x110000);
  EXPECT_EQ(outside, "\xEF\xBF\xBD\xEF\xBF\xBD") << "no surrogate or out-of-range code point is written";
}

}  // namespace
