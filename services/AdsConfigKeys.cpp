/*
 * Supplies the app's advertising and link settings with defaults, checks the loaded values, and
 * turns them into the addresses the app opens. Defaults go into the Config first. Validation then
 * reads them back through one small check per group of keys and returns the first failure, worded
 * by a shared helper that quotes the key and the offending value. The URL builders read the Config
 * on each call and keep no copy, so a changed setting shows in the next address built.
 */
#include "services/AdsConfigKeys.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <utility>
#include <vector>

#include "engine/platform/DesktopEntryApps.h"
#include "engine/platform/Platform.h"
#include "engine/platform/UrlEscape.h"

namespace UXUI {

namespace {

// Placeholder publisher: no real ad account answers to it.
constexpr const char* kPlaceholderPublisher = "ca-app-pub-0000000000000000";

// "ca-app-pub-0000000000000000~1000000001" ... one distinct id per app number.
engine::StringList DefaultAdAppIds() {
  engine::StringList ids;
  // Counts from 1 so that entry i belongs to app number i + 1.
  for (size_t number = 1; number <= kAdAppIdCount; ++number) {
    std::string suffix = std::to_string(number);
    // Zero-pads the number to nine digits after a leading 1, giving the ten digits AppIdForm
    // demands: 7 becomes "~1000000007" and 82 becomes "~1000000082". The padding length is an
    // unsigned subtraction, so the number must not exceed nine digits.
    ids.push_back(std::string(kPlaceholderPublisher) + "~1" + std::string(9 - suffix.size(), '0') + suffix);
  }
  return ids;
}

// The pattern is compiled on the first call and shared afterwards; initialisation of a
// function-local static is thread-safe. Callers use regex_match, which must cover the whole
// string, so stray text before or after an id is refused.
const std::regex& AppIdForm() {
  static const std::regex form("ca-app-pub-[0-9]{16}~[0-9]{10}");
  return form;
}

// Differs from AppIdForm only in the separator, which is what catches an app id pasted into a unit
// key or the reverse.
const std::regex& UnitIdForm() {
  static const std::regex form("ca-app-pub-[0-9]{16}/[0-9]{10}");
  return form;
}

engine::Failure KeyFailure(std::string_view key, const std::string& value, const std::string& problem) {
  return engine::Failure{"config: key \"" + std::string(key) + "\" (\"" + value + "\") " + problem};
}

bool IsHttpsWithHost(const std::string& url) {
  constexpr std::string_view kPrefix = "https://";
  return url.starts_with(kPrefix) && url.size() > kPrefix.size() && url[kPrefix.size()] != '/' &&
         std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

engine::Result<void> CheckAppIds(const engine::Config& config) {
  engine::StringList ids = config.GetStringList(config_keys::kAdAppIds);
  // Checked before the forms, so a table of the wrong length is reported by its count rather than
  // by some id in it.
  if (ids.size() != kAdAppIdCount) {
    return KeyFailure(config_keys::kAdAppIds, std::to_string(ids.size()) + " ids",
                      "must hold " + std::to_string(kAdAppIdCount) + " app ids");
  }
  for (const std::string& id : ids) {
    if (!std::regex_match(id, AppIdForm())) {
      return KeyFailure(config_keys::kAdAppIds, id, "must hold ids of the form ca-app-pub-<16 digits>~<10 digits>");
    }
  }
  return {};
}

engine::Result<void> CheckUnitIds(const engine::Config& config) {
  for (std::string_view key : {config_keys::kAdInterstitialUnit, config_keys::kAdBannerUnit}) {
    std::string id = config.GetString(key);
    if (!std::regex_match(id, UnitIdForm())) {
      return KeyFailure(key, id, "must have the form ca-app-pub-<16 digits>/<10 digits>");
    }
  }
  return {};
}

engine::Result<void> CheckPackages(const engine::Config& config) {
  engine::StringList promoted = config.GetStringList(config_keys::kPromotedApps);
  // Must stay ahead of the list below, which indexes entries 0 and 1 without a further check.
  if (promoted.size() != 2) {
    return KeyFailure(config_keys::kPromotedApps, std::to_string(promoted.size()) + " ids", "must hold two package ids");
  }
  // Pairs each id with its key so one loop can name the right key; both promoted apps share a key,
  // and the quoted id tells them apart.
  std::vector<std::pair<std::string_view, std::string>> packages = {
      {config_keys::kPromotedApps, promoted[0]},
      {config_keys::kPromotedApps, promoted[1]},
      {config_keys::kSiblingApp, config.GetString(config_keys::kSiblingApp)},
      {config_keys::kRatePackage, config.GetString(config_keys::kRatePackage)},
  };
  for (const auto& [key, id] : packages) {
    if (!engine::DesktopEntryApps::PlainPackageId(id)) {
      return KeyFailure(key, id, "must be a package id of letters, digits, '.', '_' and '-'");
    }
  }
  return {};
}

engine::Result<void> CheckLanguage(const engine::Config& config) {
  std::string language = config.GetString(config_keys::kLanguage);
  // The comparison is exact, so "KO" or an empty value is refused.
  if (language != "en" && language != "ko" && language != "auto") {
    return KeyFailure(config_keys::kLanguage, language, "must be \"en\", \"ko\" or \"auto\"");
  }
  return {};
}

engine::Result<void> CheckLinks(const engine::Config& config) {
  for (std::string_view key : {config_keys::kStoreHost, config_keys::kVideoSiteHost, config_keys::kSocialPage}) {
    std::string url = config.GetString(key);
    if (!IsHttpsWithHost(url)) {
      return KeyFailure(key, url, "must be an https:// URL with a host and no spaces");
    }
  }
  return {};
}

// `base` without trailing "/" followed by `path` (which starts with "/").
std::string Join(std::string base, std::string_view path) {
  while (!base.empty() && base.back() == '/') {
    base.pop_back();
  }
  return base + std::string(path);
}

}  // namespace

void DefineAdsConfigKeys(engine::Config& config) {
  using namespace config_keys;
  const std::string publisher = kPlaceholderPublisher;
  config.DefineString(std::string(kLanguage), "en",
                      "Language of the texts: \"en\", \"ko\" or \"auto\" (LC_ALL, LC_MESSAGES, LANG)");
  config.DefineStringList(std::string(kAdAppIds), DefaultAdAppIds(),
                          "Ad-network app ids of the maker's 82 apps; entry i is app number i + 1");
  // The unit defaults need exactly ten digits after the slash to pass UnitIdForm.
  config.DefineString(std::string(kAdInterstitialUnit), publisher + "/2000000001", "Ad unit id of the interstitial");
  config.DefineString(std::string(kAdBannerUnit), publisher + "/2000000002", "Ad unit id of the banner");
  config.DefineBool(std::string(kAdsEnabled), true, "Whether ads are served; false: no ad ever loads");
  config.DefineStringList(std::string(kPromotedApps), {"com.Tovikmooreng.du01", "com.Tovikmooreng.du03"},
                          "Package ids of the two apps the download popup and the house ads promote");
  config.DefineString(std::string(kSiblingApp), "com.Tovikmoor.du02", "Package id of the app with episodes 14 to 26");
  config.DefineString(std::string(kStoreHost), "https://play.google.com",
                      "Base URL of the app store (pages /store/apps/details and /store/apps/dev)");
  config.DefineString(std::string(kVideoSiteHost), "https://www.youtube.com", "Base URL of the video site");
  config.DefineString(std::string(kVideoChannelId), "UC0000000000000000000000",
                      "Id of the series' channel on the video site (placeholder)");
  config.DefineString(std::string(kDeveloperId), "0000000000000000000", "The maker's developer id in the app store (placeholder)");
  config.DefineString(std::string(kSocialPage), "https://www.facebook.com/tovikmoor.placeholder",
                      "Social-network page opened by ShowFB (ref=settings is added)");
  config.DefineString(std::string(kRatePackage), "com.Tovikmooreng.du02", "Package whose store page RateMyGame opens");
  config.DefineBool(std::string(kParentGate), true,
                    "Whether pages and other apps open only after the grown-ups' gate is answered");
}

engine::Result<void> ValidateAdsConfig(const engine::Config& config) {
  // The checks share one signature, which lets them sit in a single list; a new check joins by
  // being added here. Only the first problem is reported, in this order.
  for (auto check : {CheckLanguage, CheckAppIds, CheckUnitIds, CheckPackages, CheckLinks}) {
    engine::Result<void> checked = check(config);
    if (!checked) {
      return checked;
    }
  }
  return {};
}

bool KoreanTexts(const engine::Config& config, const std::string& localeLanguage) {
  return KoreanTexts(config.GetString(config_keys::kLanguage), localeLanguage);
}

// Any setting other than "ko" or "auto" gives false whatever the locale, so "en" on a Korean
// desktop stays English.
bool KoreanTexts(std::string_view language, const std::string& localeLanguage) {
  return language == "ko" || (language == "auto" && localeLanguage == "ko");
}

std::string ChannelPageUrl(const engine::Config& config) {
  return Join(config.GetString(config_keys::kVideoSiteHost),
              "/channel/" + engine::EscapeURL(config.GetString(config_keys::kVideoChannelId)));
}

std::string StoreDetailsUrl(const engine::Config& config, std::string_view packageId) {
  // Asked on every call, and when a handler exists the configured store host plays no part in the
  // result.
  if (engine::Platform::Current().urlOpener().HasSchemeHandler("appstream")) {
    return "appstream:" + AppStreamId(packageId);
  }
  return Join(config.GetString(config_keys::kStoreHost), "/store/apps/details?id=" + engine::EscapeURL(packageId));
}

std::string AppStreamId(std::string_view packageId) {
  std::string id(packageId);
  // Finds the second dot, where the domain part ends: "com.Example.Du02" becomes
  // "com.example.Du02". Without any dot, npos + 1 wraps to 0 and the second search fails as well,
  // so an id with fewer than two dots is lowered whole.
  size_t second = id.find('.', id.find('.') + 1);
  size_t domainEnd = second == std::string::npos ? id.size() : second;
  // Takes unsigned char because std::tolower is undefined for negative values other than EOF.
  std::transform(id.begin(), id.begin() + std::ptrdiff_t(domainEnd), id.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return engine::EscapeURL(id);
}

std::string StoreDeveloperUrl(const engine::Config& config) {
  return Join(config.GetString(config_keys::kStoreHost),
              "/store/apps/dev?id=" + engine::EscapeURL(config.GetString(config_keys::kDeveloperId)));
}

std::string SocialPageUrl(const engine::Config& config) {
  std::string page = config.GetString(config_keys::kSocialPage);
  std::string_view separator = page.find('?') == std::string::npos ? "?" : "&";
  return page + std::string(separator) + "ref=settings";
}

}  // namespace UXUI
