#pragma once
// The configuration every HTTP transfer reads when it is sent: the extra CA file and the
// time limits. Read once per request, so a changed configuration applies to the next request.

#include <string>

namespace engine {

struct HttpSettings {
  std::string caFile;                 // extra PEM bundle trusted besides the system's; empty: none
  double connectTimeoutSeconds = 10;  // seconds to connect, TLS handshake included
  double totalTimeoutSeconds = 30;    // seconds for the whole transfer, connection included

  // Any thread. The values of the keys ca_file, http_connect_timeout and http_timeout in
  // Config::Global().
  static HttpSettings FromConfig();
};

}  // namespace engine
