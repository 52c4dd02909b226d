#pragma once
// BlockingHttpClient: one HTTP(S) GET that blocks the calling thread until the answer is in,
// for callers that cannot wait for a routine (the network probe). It uses its own libcurl easy
// handle, so it never touches the network thread.
//
// TLS peers are verified (certificate chain and host name) against the system's CA bundle plus
// the configured ca_file. The time limits are http_connect_timeout and http_timeout; all
// three are read from Config::Global() when the client is made. Only http and https are
// allowed, redirects included (at most 10, never from https down to http).
//
// An answer with any status is a success; only a transfer that did not complete (no
// connection, TLS failure, time-out, ...) is an error, with curl's message.
//
// Threads: any thread; one client is used by one thread at a time.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/net/CaBundle.h"
#include "engine/net/HttpSettings.h"

namespace engine {

struct BlockingHttpResponse {
  long statusCode = 0;
  std::string body;        // at most maxBodyBytes of it
  bool truncated = false;  // the body was longer than maxBodyBytes and was cut off there
};

class BlockingHttpClient {
 public:
  static constexpr long kMaxRedirects = 10;

  // Any thread. Reads the settings from Config::Global().
  BlockingHttpClient();
  // Any thread.
  explicit BlockingHttpClient(HttpSettings settings);

  // Any thread. Fails with a message naming `url` unless it is an absolute http or https URL
  // with a host.
  static Result<void> CheckUrl(std::string_view url);

  // Calling thread blocks. GETs `url`; keeps at most `maxBodyBytes` of the body and stops
  // reading there (the rest is not downloaded).
  Result<BlockingHttpResponse> Get(const std::string& url,
                                   size_t maxBodyBytes = std::numeric_limits<size_t>::max());

 private:
  HttpSettings _settings;
  CaBundle _bundle;
};

}  // namespace engine
