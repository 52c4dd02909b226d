#include "services/AdsControl.h"

#include <exception>
#include <utility>

#include "engine/ads/AdRequest.h"
#include "engine/ads/AdSize.h"
#include "engine/ads/HouseAdSettings.h"
#include "engine/ads/MobileAds.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/World.h"
#include "engine/data/Config.h"
#include "engine/data/PlayerPrefs.h"
#include "engine/platform/Application.h"
#include "engine/platform/Platform.h"
#include "services/AdsConfigKeys.h"
#include "services/KidsUrl.h"
#include "services/LeaveApp.h"

namespace UXUI {

namespace {

using engine::Log;

constexpr int32_t kAppNumber = static_cast<int32_t>(APPNUM::AppNumber);

// The app number as the reports send it, also the season: "2".
std::string AppNumberText() { return std::to_string(kAppNumber); }

engine::Config& Settings() {
  engine::Config& config = engine::Config::Global();
  DefineAdsConfigKeys(config);  // does nothing once defined
  return config;
}

// The promoted apps as house ads: package id as title, artwork "UI/ads/house_<n>" (assets/art).
engine::HouseAdSettings HouseAdsFrom(const engine::Config& config) {
  engine::HouseAdSettings settings;
  settings.fill = config.GetBool(config_keys::kAdsEnabled);
  engine::StringList promoted = config.GetStringList(config_keys::kPromotedApps);
  for (size_t i = 0; i < promoted.size(); ++i) {
    settings.ads.push_back({promoted[i], "UI/ads/house_" + std::to_string(i + 1)});
  }
  return settings;
}

engine::AdRequest NewRequest() { return engine::AdRequest::Builder().Build(); }

}  // namespace

AdsControl::AdsControl() {
  const engine::Config& config = Settings();
  featuredURL = ChannelPageUrl(config);
  AdmobID_Android = config.GetString(config_keys::kAdInterstitialUnit);
  BannerID_Android = config.GetString(config_keys::kAdBannerUnit);
}

AdsControl::~AdsControl() {
  // A closed handler still to come, or running now on the ad thread, finds no owner.
  std::lock_guard lock(_interstitialGuard->mutex);
  _interstitialGuard->owner = nullptr;
}

// ---- creation and start ----

void AdsControl::Awake() {
  ReadCountry();
  androidId = engine::Application::AndroidId();
  checkUrlDownload = true;
  LogServicesOff();
  ReportLaunch();
  ReadLanguage();
  if (IsDuplicate()) {
    engine::SceneObject::Destroy(sceneObject());
    return;
  }
  _instance = this;
  SetUpAds();
  sceneObject().SetKeepAcrossScenes();
  Log::Info("AdsControl awake()");
}

std::string AdsControl::LanguageSetting() {
  std::string chosen = engine::PlayerPrefs::GetString(kLanguageChoice);
  if (chosen == "en" || chosen == "ko" || chosen == "auto") {
    return chosen;
  }
  return Settings().GetString(config_keys::kLanguage);
}

void AdsControl::ReadLanguage() {
  sl = KoreanTexts(LanguageSetting(), engine::Platform::Current().localeInfo().Default().language) ? Language::Korean
                                                                                                 : Language::English;
}

void AdsControl::ReadCountry() {
  engine::DefaultLocale locale = engine::Platform::Current().localeInfo().Default();
  switch (locale.status) {
    case engine::DefaultLocale::Status::Found:
      localCode = locale.country;  // may be empty: a locale without a country is sent as it is
      return;
    case engine::DefaultLocale::Status::NoLocaleClass:
      Log::Info("cls null");
      break;
    case engine::DefaultLocale::Status::NoDefaultLocale:
      Log::Info("locale null");
      break;
  }
  localCode = kFallbackCountry;
}

// Reports and the featured link need a server each; unset (the default), they are left out and
// one info line says which.
void AdsControl::LogServicesOff() {
  const bool reports = ReportsOn();
  const bool featured = FeaturedLinkOn();
  if (!reports && !featured) {
    Log::Info("event_server and storage_host are not configured: no reports are sent and no featured link is fetched");
  } else if (!reports) {
    Log::Info("event_server is not configured: no reports are sent");
  } else if (!featured) {
    Log::Info("storage_host is not configured: no featured link is fetched");
  }
}

bool AdsControl::ReportsOn() { return !Nevo::KidsUrlApi::EVENT_SERVER().empty(); }

bool AdsControl::FeaturedLinkOn() { return !Nevo::KidsUrlApi::HOST().empty(); }

void AdsControl::ReportLaunch() {
  if (!ReportsOn()) {
    // The flag records that the nation code went out once; without a server it has not, so
    // the first launch with one configured still reports the country.
    isSave = engine::PlayerPrefs::HasKey(kLaunchFlag);
    return;
  }
  // Stored at once, before the report: the nation code is reported once per installation,
  // whatever its outcome, and of instances started together only the one that stores the flag
  // (under the preference file's lock) reports it.
  isSave = !engine::PlayerPrefs::CreateInt(kLaunchFlag, 1);
  if (isSave) {
    sendFeaturedData(0);
    return;
  }
  StartReport(Nevo::KidsUrl::SendNationCode(kPlatformCode, kCategoryCode, AppNumberText(), localCode));
}

bool AdsControl::IsDuplicate() const { return engine::FindObjectsOfType<AdsControl>().size() >= 2; }

void AdsControl::Start() {
  if (!checkUrlDownload) {
    return;
  }
  if (!FeaturedLinkOn()) {
    checkUrlDownload = false;  // no fetch to wait for; featuredURL stays the channel page
    return;
  }
  StartOnSelf(Nevo::KidsUrl::GetKidsUrl(
      [this](std::optional<Nevo::KidsUrlJson> record, std::optional<std::string> error) {
        FeaturedLinkFetched(std::move(record), std::move(error));
      }));
}

void AdsControl::FeaturedLinkFetched(std::optional<Nevo::KidsUrlJson> record, std::optional<std::string> error) {
  checkUrlDownload = false;
  if (error) {
    Log::Error(*error);
    return;
  }
  if (!record) {
    Log::Warning("Exception   the featured-link file could not be read as a record");
    return;
  }
  // A file without a link keeps the default rather than leaving no link at all.
  if (record->URL2 && !record->URL2->empty()) {
    featuredURL = *record->URL2;
  }
  Log::Warning("featuredURL       :   " + featuredURL);
}

// ---- reports ----

void AdsControl::StartReport(engine::Routine routine) {
  if (routine.valid()) {
    engine::Runtime::Current().Routines().Start(nullptr, std::move(routine));
  }
}

void AdsControl::StartOnSelf(engine::Routine routine) {
  if (routine.valid()) {
    StartRoutine(std::move(routine));
  }
}

void AdsControl::sendFeaturedData(int32_t type) {
  if (!ReportsOn()) {
    return;
  }
  if (type == 0) {
    StartReport(Nevo::KidsUrl::SendAppId(kPlatformCode, kCategoryCode, AppNumberText()));
  } else if (type == 1) {
    StartReport(Nevo::KidsUrl::SendAdMob(kPlatformCode, kCategoryCode, AppNumberText()));
  }
}

void AdsControl::sendPlayCount(int32_t videoNumber) {
  if (!ReportsOn()) {
    return;
  }
  if (!_playCountDone) {
    _playCountDone = [](std::optional<Nevo::playCountJson> record, std::optional<std::string> error) {
      if (error) {
        Log::Error(*error);
      } else if (record) {
        Log::Warning("playCount.ret   " + record->ret.value_or(""));
      }
    };
  }
  StartOnSelf(Nevo::KidsUrl::PlayCount(kPackageId, androidId, AppNumberText(), videoNumber, _playCountDone));
}

// ---- outside the app ----

bool AdsControl::IsAppInstalled(const std::string& bundleID) {
  try {
    return engine::Platform::Current().installedApps().IsInstalled(bundleID);
  } catch (const std::exception& e) {
    Log::Info(std::string("exception") + e.what());
    return false;
  }
}

void AdsControl::LaunchApp(const std::string& packageName) {
  if (IsAppInstalled(packageName)) {
    // A launcher that fails is logged by the platform; nothing reaches the viewer.
    (void)engine::Platform::Current().installedApps().Launch(packageName);
  }
}

void AdsControl::ShowFB() {
  LeaveApp::Leave("ShowFB", [] { LeaveApp::OpenURL(SocialPageUrl(Settings())); });
}

void AdsControl::RateMyGame() {
  LeaveApp::Leave("RateMyGame", [] {
    const engine::Config& config = Settings();
    LeaveApp::OpenURL(StoreDetailsUrl(config, config.GetString(config_keys::kRatePackage)));
  });
}

// ---- advertising ----

void AdsControl::SetUpAds() {
  const engine::Config& config = Settings();
  _appIdTable = config.GetStringList(config_keys::kAdAppIds);
  const size_t entry = static_cast<size_t>(kAppNumber - 1);
  if (entry < _appIdTable.size()) {
    AppID = _appIdTable[entry];
  } else {
    Log::Error("AdsControl: the ad app id table has no entry " + std::to_string(entry) + " for app number " +
               AppNumberText() + "; ads stay off");
    AppID.clear();
  }
  {
    std::lock_guard lock(_interstitialGuard->mutex);
    _interstitialGuard->owner = this;
    _interstitialGuard->unitId = AdmobID_Android;
  }
  engine::MobileAds::Configure(HouseAdsFrom(config));
  if (!AppID.empty()) {
    engine::MobileAds::Initialize(AppID);
  }
}

void AdsControl::showAds() {
  std::lock_guard lock(_interstitialGuard->mutex);
  if (interstitial && interstitial->IsLoaded()) {
    interstitial->Show();
    return;
  }
  MakeNewInterstial();
}

void AdsControl::MakeNewInterstial() {
  // An earlier interstitial still stored here is let go without being destroyed.
  interstitial.emplace(_interstitialGuard->unitId);
  interstitial->OnAdClosed().Add(
      [guard = _interstitialGuard](engine::InterstitialAd& sender, const engine::AdEventArgs& args) {
        std::lock_guard lock(guard->mutex);
        if (guard->owner) {
          guard->owner->HandleInterstialAdClosed(sender, args);
        }
      });
  interstitial->LoadAd(NewRequest());
}

void AdsControl::HandleInterstialAdClosed(engine::InterstitialAd&, const engine::AdEventArgs&) {
  if (interstitial) {
    interstitial->Destroy();
  }
  MakeNewInterstial();
}

std::optional<engine::InterstitialAd> AdsControl::CurrentInterstitial() const {
  std::lock_guard lock(_interstitialGuard->mutex);
  return interstitial;
}

void AdsControl::RequestBanner() {
  bannerView.emplace(BannerID_Android, engine::AdSize::Banner, engine::AdPosition::Bottom);
  bannerView->LoadAd(NewRequest());
  HideBanner();
}

void AdsControl::ShowBanner() {
  if (bannerView) {
    bannerView->Show();
  }
}

void AdsControl::HideBanner() {
  if (bannerView) {
    bannerView->Hide();
  }
}

}  // namespace UXUI
