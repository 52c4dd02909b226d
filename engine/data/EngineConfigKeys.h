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

// Any thread. The text of the CA bundle `file` (read as a kCaBundleFile, see SmallFile.h); fails
// with a message naming the file when it cannot be read or holds no PEM certificate.
Result<std::string> ReadCaFile(const std::string& file);

// Any thread. The checks of the engine's values that their types cannot express: ca_file, when
// set, must be a readable CA bundle (so a bad one is refused at start, not at the first HTTPS
// request). Fails with a message naming the key and the file.
Result<void> ValidateEngineConfig(const Config& config);

}  // namespace engine
