#include "engine/net/HttpSettings.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/data/Config.h"
#include "engine/data/EngineConfigKeys.h"

namespace engine {

namespace {

// A limit of zero or less would mean "wait forever" to the HTTP client; fall back to the
// built-in value instead so that no request can hang.
double PositiveSeconds(const Config& config, std::string_view key, double fallback) {
  double seconds = config.GetNumber(key);
  if (std::isfinite(seconds) && seconds > 0) {
    return seconds;
  }
  Log::Warning(std::string(key) + " must be a positive number of seconds, not " +
               std::to_string(seconds) + "; using " + std::to_string(fallback));
  return fallback;
}

}  // namespace

HttpSettings HttpSettings::FromConfig() {
  const Config& config = Config::Global();
  HttpSettings settings;
  settings.caFile = config.GetString(config_keys::kCaFile);
  settings.connectTimeoutSeconds = PositiveSeconds(config, config_keys::kHttpConnectTimeout,
                                                   settings.connectTimeoutSeconds);
  settings.totalTimeoutSeconds =
      PositiveSeconds(config, config_keys::kHttpTimeout, settings.totalTimeoutSeconds);
  return settings;
}

}  // namespace engine
