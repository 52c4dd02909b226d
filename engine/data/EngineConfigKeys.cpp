#include "engine/data/EngineConfigKeys.h"

#include "engine/data/SmallFile.h"

namespace engine {

namespace {

// A request limit in seconds: above zero (zero would mean "no limit" to the HTTP client), at
// most a day, so that the value in milliseconds or microseconds fits every integer type it is
// converted to.
const ConfigRange kRequestSeconds{.min = 0.01, .max = 86400, .unit = "seconds"};

bool HoldsPemCertificate(const std::string& text) {
  return text.find("-----BEGIN CERTIFICATE-----") != std::string::npos;
}

}  // namespace

void DefineEngineConfigKeys(Config& config) {
  using namespace config_keys;
  config.DefineString(std::string(kCaFile), "",
                      "Extra CA bundle (PEM file) trusted for HTTPS besides the system's; empty: none");
  config.DefineString(std::string(kNetworkProbeUrl), "http://example.com/",
                      "URL fetched to tell whether the network is reachable");
  config.DefineNumber(std::string(kHttpConnectTimeout), 10.0,
                      "Seconds an HTTP request may take to connect", kRequestSeconds);
  config.DefineNumber(std::string(kHttpTimeout), 30.0,
                      "Seconds an HTTP request may take in all, connection included", kRequestSeconds);
}

Result<std::string> ReadCaFile(const std::string& file) {
  Result<std::string> text = ReadSmallFile(file, kCaBundleFile);
  if (!text) {
    return Failure{"cannot read ca_file " + file + ": " + text.error()};
  }
  if (!HoldsPemCertificate(text.value())) {
    return Failure{"ca_file " + file + " holds no PEM certificate"};
  }
  return text;
}

Result<void> ValidateEngineConfig(const Config& config) {
  std::string caFile = config.GetString(config_keys::kCaFile);
  if (caFile.empty()) {
    return {};
  }
  Result<std::string> read = ReadCaFile(caFile);
  if (!read) {
    return Failure{"config: " + read.error()};
  }
  return {};
}

}  // namespace engine
