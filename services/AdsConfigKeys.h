#pragma once
// The configuration keys of the app controller and its advertising, defined in one place, and
// the check of their values that the app runs after the config file has loaded.
//
// Identifier forms of the ad network: an app id is "ca-app-pub-" + 16 digits (the publisher) +
// "~" + 10 digits; an ad unit id has "/" in place of "~". The compiled-in ids all use the
// placeholder publisher 0000000000000000, so a build that is not configured never asks a real
// account for ads. Any thread (Config guards itself).

#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/data/Config.h"

namespace UXUI {

namespace config_keys {
// The language of the screens' texts: "en", "ko", or "auto" (the locale's language: LC_ALL,
// LC_MESSAGES, LANG; Korean for "ko", English for any other).
inline constexpr std::string_view kLanguage = "language";
// List of the maker's 82 ad-network app ids; entry i belongs to app number i + 1.
inline constexpr std::string_view kAdAppIds = "ad_app_ids";
// Ad unit id of the interstitial.
inline constexpr std::string_view kAdInterstitialUnit = "ad_interstitial_unit";
// Ad unit id of the banner.
inline constexpr std::string_view kAdBannerUnit = "ad_banner_unit";
// False: the ad backend never fills a request (no ad ever loads).
inline constexpr std::string_view kAdsEnabled = "ads_enabled";
// The two package ids advertised by the download popup and the house ads.
inline constexpr std::string_view kPromotedApps = "promoted_apps";
// The sibling app that carries episodes 14 to 26.
inline constexpr std::string_view kSiblingApp = "sibling_app";
// Base URL of the app store; pages are "/store/apps/details?id=..." and "/store/apps/dev?id=...".
inline constexpr std::string_view kStoreHost = "store_host";
// Base URL of the video site; the series' channel is "/channel/<video_channel_id>".
inline constexpr std::string_view kVideoSiteHost = "video_site_host";
inline constexpr std::string_view kVideoChannelId = "video_channel_id";
// The maker's developer id in the app store.
inline constexpr std::string_view kDeveloperId = "developer_id";
// The social-network page that ShowFB opens (the query ref=settings is added to it).
inline constexpr std::string_view kSocialPage = "social_page";
// The package whose store page RateMyGame opens.
inline constexpr std::string_view kRatePackage = "rate_package";
// True: every way out of the app (a page opened, another app launched) waits for the grown-ups'
// gate to be answered.
inline constexpr std::string_view kParentGate = "parent_gate";
}  // namespace config_keys

// How many app ids the table holds: one per app number of the maker's apps.
inline constexpr size_t kAdAppIdCount = 82;

// Defines the keys in `config`; defining them again does nothing. Any thread.
void DefineAdsConfigKeys(engine::Config& config);

// Refuses an app id table that does not hold 82 ids of the app-id form, unit ids not of the
// unit form, package ids that are not plain identifiers, promoted_apps without exactly two
// entries, and hosts or pages that are not https:// URLs with a host; the message names the
// key. Run it after the config file and the command line have been applied. Any thread.
engine::Result<void> ValidateAdsConfig(const engine::Config& config);

// Any thread. Whether the screens show their Korean texts: language "ko", or "auto" with a
// locale whose language is Korean (`localeLanguage`, lower case, e.g. "ko" of "ko_KR.UTF-8").
bool KoreanTexts(const engine::Config& config, const std::string& localeLanguage);
// Any thread. The same for a language setting "en", "ko" or "auto" given as it is.
bool KoreanTexts(std::string_view language, const std::string& localeLanguage);

// Any thread. The series' channel page: video_site_host + "/channel/" + video_channel_id; the
// featured link until the featured-link file names another.
std::string ChannelPageUrl(const engine::Config& config);
// Any thread. Where a store button takes the viewer for `packageId`: when the desktop has a
// software centre (an application for appstream: links), "appstream:" + AppStreamId(packageId);
// else the store's app-details page, store_host + "/store/apps/details?id=" + the escaped id.
std::string StoreDetailsUrl(const engine::Config& config, std::string_view packageId);
// Any thread. The AppStream component id of a package id: the same with its domain part (the
// first two dot-separated parts) in lower case, as AppStream requires, escaped for a URL.
std::string AppStreamId(std::string_view packageId);
// Any thread. The store's developer page: store_host + "/store/apps/dev?id=" + developer_id.
std::string StoreDeveloperUrl(const engine::Config& config);
// Any thread. social_page with the query ref=settings added ("?" or "&" as the page needs).
std::string SocialPageUrl(const engine::Config& config);

}  // namespace UXUI
