#pragma once
// The configuration keys of the engine itself, defined in one place. Layers above define their
// own keys the same way, before the config file is loaded.

#include <string_view>

#include "engine/data/Config.h"

namespace engine {

namespace config_keys {
inline constexpr std::string_view kCaFile = "ca_file";
inline constexpr std::string_view kNetworkProbeUrl = "network_probe_url";
inline constexpr std::string_view kHttpConnectTimeout = "http_connect_timeout";
inline constexpr std::string_view kHttpTimeout = "http_timeout";
}  // namespace config_keys

// Defines the engine's keys in `config` (Config::Global() has them already). Any thread.
void DefineEngineConfigKeys(Config& config);

}  // namespace engine
