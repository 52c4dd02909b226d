#include "engine/data/EngineConfigKeys.h"

namespace engine {

void DefineEngineConfigKeys(Config& config) {
  using namespace config_keys;
  config.DefineString(std::string(kCaFile), "",
                      "Extra CA bundle (PEM file) trusted for HTTPS besides the system's; empty: none");
  config.DefineString(std::string(kNetworkProbeUrl), "http://example.com/",
                      "URL fetched to tell whether the network is reachable");
  config.DefineNumber(std::string(kHttpConnectTimeout), 10.0,
                      "Seconds an HTTP request may take to connect");
  config.DefineNumber(std::string(kHttpTimeout), 30.0,
                      "Seconds an HTTP request may take in all, connection included");
}

}  // namespace engine
