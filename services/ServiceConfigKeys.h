#pragma once
// The configuration keys of the app services, defined in one place, and the check of their
// values that the app runs after the config file has loaded.
//
// The base URLs are joined directly with a path ("sendappid", "KidsUrl.json"), so each must be
// an https:// URL that ends with "/", or empty: both are empty by default, and then the app
// sends no report (empty event_server) or fetches no featured link (empty storage_host).
// Any thread (Config guards itself).

#include <string_view>

#include "engine/core/Result.h"
#include "engine/data/Config.h"

namespace Nevo {

namespace config_keys {
// Base URL of the event server that receives the reports.
inline constexpr std::string_view kEventServer = "event_server";
// Base URL of the storage folder that holds the featured-link file.
inline constexpr std::string_view kStorageHost = "storage_host";
// A package id kept for tests; no operation sends it.
inline constexpr std::string_view kTestPackage = "test_package";
}  // namespace config_keys

// Defines the services' keys in `config`; defining them again does nothing. Any thread.
void DefineServiceConfigKeys(engine::Config& config);

// Refuses a base URL that is not empty and not https:// with a host, or does not end with "/";
// the message names the key. Run it after the config file and the command line have been applied.
// Any thread.
engine::Result<void> ValidateServiceConfig(const engine::Config& config);

}  // namespace Nevo
