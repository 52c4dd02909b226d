#pragma once
// Keyed hashes for identifiers derived from a machine secret: HMAC-SHA256 through OpenSSL,
// written as lowercase hex. Both device identifiers use this one helper with their own key.
// Any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

// The first `bytes` bytes (1..32) of HMAC-SHA256(key, message) as 2 * `bytes` lowercase hex
// digits. Fails with OpenSSL's reason, or for a byte count outside 1..32.
Result<std::string> HmacSha256Hex(std::string_view key, std::string_view message, size_t bytes);

}  // namespace engine
