/*
 * Computes an HMAC-SHA256 through OpenSSL's EVP_MAC interface and returns a leading part of it as
 * hex. OpenSSL handles are released by their owners on each return path, and failures of its calls
 * become a Failure carrying the library's reason.
 */
#include "engine/platform/KeyedHash.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <memory>

namespace engine {

namespace {

constexpr size_t kSha256Bytes = 32;

// One deleter serves both handle types; the overload is picked by the pointer's type.
struct MacDeleter {
  void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
  void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};

// Takes the oldest queued error, then empties this thread's queue so that leftovers are not
// reported by a later, unrelated failure. A code of 0 means that nothing was queued.
Failure OpenSslFailure(const char* step) {
  unsigned long code = ERR_get_error();
  std::array<char, 256> reason{};
  ERR_error_string_n(code, reason.data(), reason.size());
  ERR_clear_error();
  return Failure{std::string("HMAC-SHA256 ") + step + " failed: " + (code ? reason.data() : "unknown error")};
}

std::string ToHex(const unsigned char* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    hex += kDigits[data[i] >> 4];
    // The byte 0xa7 gives "a" from its high half and "7" from its low half.
    hex += kDigits[data[i] & 0x0f];
  }
  return hex;
}

}  // namespace

Result<std::string> HmacSha256Hex(std::string_view key, std::string_view message, size_t bytes) {
  // Checked first because ToHex reads this many bytes from a 32-byte buffer. With 16, the full
  // hash is still computed and its first half becomes 32 digits.
  if (bytes < 1 || bytes > kSha256Bytes) {
    return Failure{"HMAC-SHA256 gives 1 to 32 bytes, not " + std::to_string(bytes)};
  }
  std::unique_ptr<EVP_MAC, MacDeleter> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  if (!mac) {
    return OpenSslFailure("fetch");
  }
  std::unique_ptr<EVP_MAC_CTX, MacDeleter> context(EVP_MAC_CTX_new(mac.get()));
  if (!context) {
    return OpenSslFailure("context");
  }
  // A writable array, because the parameter constructor takes a non-const char pointer. The
  // parameter only points at it, so it must outlive EVP_MAC_init; the size 0 lets OpenSSL measure
  // the string.
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
  // A null key pointer means "keep the previous key" to OpenSSL, so an empty key needs a
  // real (zero-length) buffer.
  static const unsigned char kNoKey[1] = {0};
  const auto* keyBytes = key.empty() ? kNoKey : reinterpret_cast<const unsigned char*>(key.data());
  const auto* messageBytes = reinterpret_cast<const unsigned char*>(message.data());
  std::array<unsigned char, kSha256Bytes> out{};
  size_t outSize = 0;
  if (EVP_MAC_init(context.get(), keyBytes, key.size(), params) != 1 ||
      EVP_MAC_update(context.get(), messageBytes, message.size()) != 1 ||
      EVP_MAC_final(context.get(), out.data(), &outSize, out.size()) != 1 || outSize != kSha256Bytes) {
    return OpenSslFailure("computation");
  }
  return ToHex(out.data(), bytes);
}

}  // namespace engine
