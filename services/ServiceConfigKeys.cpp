#include "services/ServiceConfigKeys.h"

#include <algorithm>
#include <string>

namespace Nevo {

namespace {

// The maker's real hosts are set by configuration. Unset, nothing is reported and no featured
// link is fetched: an unconfigured build sends nothing anywhere.
constexpr const char* kDefaultEventServer = "";
constexpr const char* kDefaultStorageHost = "";
constexpr const char* kDefaultTestPackage = "com.Tovikmooreng.test";

constexpr std::string_view kHttpsPrefix = "https://";

bool HasSpaceOrControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

// Empty when `url` can serve as a base that paths are appended to; else what is wrong.
std::string BaseUrlProblem(std::string_view url) {
  if (!url.starts_with(kHttpsPrefix)) {
    return "must start with \"https://\"";
  }
  if (url.size() == kHttpsPrefix.size() || url[kHttpsPrefix.size()] == '/') {
    return "must name a host after \"https://\"";
  }
  if (HasSpaceOrControl(url)) {
    return "must not hold spaces or control characters";
  }
  if (!url.ends_with('/')) {
    return "must end with \"/\"";
  }
  return {};
}

engine::Result<void> CheckBaseUrl(const engine::Config& config, std::string_view key) {
  std::string url = config.GetString(key);
  std::string problem = url.empty() ? std::string() : BaseUrlProblem(url);
  if (problem.empty()) {
    return {};
  }
  return engine::Failure{"config: key \"" + std::string(key) + "\" (\"" + url + "\") " + problem};
}

}  // namespace

void DefineServiceConfigKeys(engine::Config& config) {
  using namespace config_keys;
  config.DefineString(std::string(kEventServer), kDefaultEventServer,
                      "Base URL of the event server (https://, ends with /); empty: no reports");
  config.DefineString(std::string(kStorageHost), kDefaultStorageHost,
                      "Base URL of the storage folder with KidsUrl.json (https://, ends with /); empty: no fetch");
  config.DefineString(std::string(kTestPackage), kDefaultTestPackage,
                      "Package id kept for tests; sent by no report");
}

engine::Result<void> ValidateServiceConfig(const engine::Config& config) {
  for (std::string_view key : {config_keys::kEventServer, config_keys::kStorageHost}) {
    auto checked = CheckBaseUrl(config, key);
    if (!checked.ok()) {
      return checked;
    }
  }
  return {};
}

}  // namespace Nevo
