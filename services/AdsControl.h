#pragma once
// UXUI::AdsControl: the app controller. One scene component that lives for the whole run.
//
// Contents:
//   1. Creation (Awake): the device's country and Android ID, the launch report (the country
//      at the first launch, an app start at every later one, the launch flag "app_start"),
//      the language of the texts (config key language), the singleton check, the ad set-up,
//      surviving scene loads.
//   2. Start: the featured-link fetch.
//   3. Shared screen state read and written by the play scene's screens (public fields).
//   4. Outside the app: other apps (installed? launch), links, episode play reports.
//   5. Advertising: interstitials on request, a banner at the bottom.
//
// Threads. Everything runs on the main thread except the interstitial's closed handler, which
// the ad network calls on its own thread. The interstitial slot is guarded by a mutex
// (InterstitialGuard::mutex): showAds() takes it on the main thread, the closed handler on the
// ad thread, and the handler touches nothing else of the controller. The guard outlives the
// controller (the ad's handler holds it), and the destructor clears its owner under the same
// mutex, so a handler that runs late does nothing.
//
// With no event_server configured (the default) no report is sent, and with no storage_host no
// featured link is fetched; one info line at creation says so.
//
// Reports that only log their outcome (nation code, app start, ad shown) are started as
// engine-owned routines, not on the controller: a duplicate controller that destroys itself at
// creation would otherwise cancel its own report before it went out. Fetches whose answer the
// controller keeps (featured link, play count) run on the controller and end with it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/AdEvent.h"
#include "engine/ads/BannerView.h"
#include "engine/ads/InterstitialAd.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "foundation/ComponentMembers.h"
#include "services/KidsUrlApi.h"

namespace UXUI {

// The app numbers of the maker's apps; this build is number 2.
enum class APPNUM : int32_t { AppNumber = 2 };

// Language codes of the screens' texts; `sl` holds one. A plain enum, so `sl == 23` reads as
// the screens expect.
struct Language {
  enum Value : int32_t { English = 10, Korean = 23 };
};

class AdsControl : public engine::Behaviour {
 public:
  static constexpr const char* kPackageId = "com.Tovikmooreng.du02";
  static constexpr const char* kPlatformCode = "A";
  static constexpr const char* kCategoryCode = "3";
  static constexpr const char* kFallbackCountry = "KR";
  static constexpr const char* kLaunchFlag = "app_start";
  // The grown-ups' language choice in the preferences: "en", "ko" or "auto"; it comes before
  // the config key language. Any other stored value is ignored.
  static constexpr const char* kLanguageChoice = "language";

  AdsControl();
  ~AdsControl() override;

  // Main thread only. The controller that survived creation; null before and once it is gone.
  static AdsControl* Instance() { return _instance.get(); }

  // --- Device and launch (set at creation) ---
  std::string localCode;  // the device's country code: two or three capitals, or empty
  std::string androidId;  // the app's device id, 16 hex digits (empty when unknown)
  Language::Value sl = Language::English;
  bool checkUrlDownload = false;  // true from creation until the featured-link fetch ends
  std::string featuredURL;        // the featured link; the channel page until the file names one
  bool isSave = false;            // the launch flag was stored when the controller was created

  // --- Shared screen state ---
  int32_t selectListNumber = -1;  // list entry chosen last; -1 before any choice
  bool bCurScreen = false;        // the full-screen layout is shown
  bool bSelectListPopup = false;  // the episode list is shown

  // --- Advertising (the unit ids are set in the scene, before creation) ---
  std::string AppID;             // ad-network app id of this app, chosen at creation
  std::string AdmobID_Android;   // unit id of the interstitial
  std::string BannerID_Android;  // unit id of the banner
  std::optional<engine::BannerView> bannerView;  // the banner, once RequestBanner made it

  // Main thread only. 0: reports an app start; 1: reports an ad shown; anything else: nothing.
  void sendFeaturedData(int32_t type);
  // Main thread only. True when the device can launch the app of package `bundleID`.
  bool IsAppInstalled(const std::string& bundleID);
  // Main thread only. Launches the installed app of `packageName`; nothing when not installed.
  void LaunchApp(const std::string& packageName);
  // Main thread only. Opens the social-network page (with ref=settings) in the browser.
  void ShowFB();
  // Main thread only. Opens the store's details page of the configured package.
  void RateMyGame();
  // Main thread only. Sets `sl` from the stored choice, else the config key, and the locale.
  void ReadLanguage();
  // Main thread only. The language setting in force: the stored choice, else the config key.
  static std::string LanguageSetting();
  // Main thread only. Reports that episode `videoNumber` was played.
  void sendPlayCount(int32_t videoNumber);

  // Main thread only. Shows a loaded interstitial, else starts loading a new one.
  void showAds();
  // Main thread only. Show or hide the banner; nothing before RequestBanner.
  void ShowBanner();
  void HideBanner();
  // Main thread only. Creates and loads the banner (standard size, bottom edge), hidden.
  void RequestBanner();

  // Any thread. The interstitial created last, if any (read under its guard).
  std::optional<engine::InterstitialAd> CurrentInterstitial() const;

  // The banner is this controller's own ad view, not state to copy.
  UX_MEMBERS(AdsControl, void, UX_FIELD(localCode), UX_FIELD(sl), UX_FIELD(checkUrlDownload), UX_FIELD(featuredURL),
             UX_FIELD(isSave), UX_FIELD(selectListNumber), UX_FIELD(bCurScreen), UX_FIELD(bSelectListPopup),
             UX_FIELD(AppID), UX_FIELD(AdmobID_Android), UX_FIELD(BannerID_Android));

 protected:
  void Awake() override;
  void Start() override;

 private:
  // Shared with the handlers registered on interstitials; see the thread note above.
  struct InterstitialGuard {
    std::mutex mutex;              // guards owner, unitId and the owner's `interstitial`
    AdsControl* owner = nullptr;   // null once the controller is gone
    std::string unitId;            // AdmobID_Android as it was at the ad set-up
  };

  // Whether event_server / storage_host are configured; empty (the default), the reports or
  // the featured-link fetch are left out.
  static bool ReportsOn();
  static bool FeaturedLinkOn();
  static void LogServicesOff();
  // Creation steps.
  void ReadCountry();
  void ReportLaunch();
  bool IsDuplicate() const;
  void SetUpAds();
  // The featured-link fetch's outcome.
  void FeaturedLinkFetched(std::optional<Nevo::KidsUrlJson> record, std::optional<std::string> error);

  // With the guard's mutex held: creates, registers and loads a new interstitial.
  void MakeNewInterstial();
  // The interstitial's closed handler; on the ad thread, with the guard's mutex held.
  void HandleInterstialAdClosed(engine::InterstitialAd& sender, const engine::AdEventArgs& args);

  // Starts a report that only logs its outcome (see the header note).
  static void StartReport(engine::Routine routine);
  // Starts `routine` on this controller; an empty one starts nothing.
  void StartOnSelf(engine::Routine routine);

  static inline engine::Ref<AdsControl> _instance;

  std::vector<std::string> _appIdTable;  // one ad-network app id per app number, from entry 0
  Nevo::KidsUrlApi::DoneCallback<Nevo::playCountJson> _playCountDone;  // made once, shared by every report
  std::shared_ptr<InterstitialGuard> _interstitialGuard = std::make_shared<InterstitialGuard>();
  std::optional<engine::InterstitialAd> interstitial;  // guarded by _interstitialGuard->mutex
};

}  // namespace UXUI
