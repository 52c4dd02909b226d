// HMAC-SHA256 against published and independently computed values.
#include <gtest/gtest.h>

#include "engine/platform/KeyedHash.h"

using engine::HmacSha256Hex;

// Compares HmacSha256Hex with fixed answers at several output lengths, then checks that a length
// the digest cannot supply comes back as an error.
TEST(KeyedHash, MatchesKnownAnswers) {
  struct Case {
    const char* key;
    const char* message;
    // Counts digest bytes, not characters: 16 gives 32 hex digits, and a shorter result is the
    // beginning of the full one.
    size_t bytes;
    const char* hex;
  } cases[] = {
      // RFC 4231, test case 2.
      {"Jefe", "what do ya want for nothing?", 32,
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"Jefe", "what do ya want for nothing?", 16, "5bdcc146bf60754e6a042426089575c7"},
      {"Jefe", "what do ya want for nothing?", 1, "5b"},
      {"", "", 32, "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
  };
  for (const auto& c : cases) {
    auto hex = HmacSha256Hex(c.key, c.message, c.bytes);
    ASSERT_TRUE(hex.ok()) << hex.error();
    EXPECT_EQ(hex.value(), c.hex) << c.key << " / " << c.bytes;
  }
}

TEST(KeyedHash, RefusesByteCountsOutsideTheDigest) {
  // Just outside the valid range of 1 to 32 bytes on either side.
  for (size_t bytes : {size_t{0}, size_t{33}}) {
    auto hex = HmacSha256Hex("k", "m", bytes);
    ASSERT_FALSE(hex.ok());
    // The message has to contain the refused count.
    EXPECT_NE(hex.error().find(std::to_string(bytes)), std::string::npos) << hex.error();
  }
}
