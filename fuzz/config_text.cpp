// The configuration file: any bytes through Config::LoadText, on the engine's and the
// services' keys plus one key of every other value type.
//
// A refused file applies nothing and its message names what is wrong ("config: ..."); an
// accepted one applies every member it names, so loading it once more changes nothing. The
// services' check of the base URLs then runs on whatever was applied, as the app runs it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "engine/data/Config.h"
#include "engine/data/EngineConfigKeys.h"
#include "services/ServiceConfigKeys.h"

namespace {

using engine::Config;
using engine::ConfigType;
using fuzz_support::Check;

void DefineKeys(Config& config) {
  engine::DefineEngineConfigKeys(config);
  Nevo::DefineServiceConfigKeys(config);
  config.DefineBool("fuzz_flag", false, "a boolean");
  config.DefineInt("fuzz_count", 3, "an integer");
  config.DefineStringList("fuzz_hosts", {"a", "b"}, "a list of strings");
  config.DefineStringMap("fuzz_ids", {{"k", "v"}}, "a map of strings");
}

// Every current value as JSON text, by key.
std::map<std::string, std::string> Values(const Config& config) {
  std::map<std::string, std::string> values;
  for (const engine::ConfigKey& key : config.Keys()) {
    engine::ConfigValue value;
    switch (key.type) {
      case ConfigType::Bool: value = config.GetBool(key.name); break;
      case ConfigType::Integer: value = config.GetInt(key.name); break;
      case ConfigType::Number: value = config.GetNumber(key.name); break;
      case ConfigType::String: value = config.GetString(key.name); break;
      case ConfigType::StringList: value = config.GetStringList(key.name); break;
      case ConfigType::StringMap: value = config.GetStringMap(key.name); break;
    }
    values[key.name] = engine::ConfigValueText(value);
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz_support::AsText(data, size);
  Config config;
  DefineKeys(config);
  const auto defaults = Values(config);

  engine::Result<void> loaded = config.LoadText(text);
  const auto after = Values(config);
  if (!loaded.ok()) {
    Check(loaded.error().starts_with("config: "), "a refusal says it is the config's: " + loaded.error());
    Check(after == defaults, "a refused file applies nothing");
    return 0;
  }
  Check(config.LoadText(text).ok(), "an accepted file is accepted again");
  Check(Values(config) == after, "loading the same file twice changes nothing more");
  engine::Result<void> urls = Nevo::ValidateServiceConfig(config);
  Check(urls.ok() || urls.error().starts_with("config: key \""), "a bad base URL is named: " + urls.error());
  (void)config.Describe();
  return 0;
}
