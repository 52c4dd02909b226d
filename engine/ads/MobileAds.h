#pragma once
// MobileAds: the entry point of the ad network, shaped like a mobile ad SDK's:
//
//   MobileAds::Configure(settings);        // the house ads to serve (optional)
//   MobileAds::Initialize(appId);          // once, at start
//   InterstitialAd ad(unitId);             // ... see InterstitialAd.h and BannerView.h
//
// Behind it is a local backend that serves house ads (HouseAdBackend): no network is asked.
// Until Initialize has succeeded, and after Shutdown, the network has no fill: loads never
// complete and nothing is shown.
//
// App id form: "ca-app-pub-" + 16 digits + "~" + 10 digits. Initialize refuses another form
// with a logged error (the network then stays without fill).
//
// Threads: Configure, Initialize and Shutdown on the main thread (Initialize takes the running
// runtime's event queue for the UI work); AppId and IsInitialized from any thread.

#include <string>
#include <string_view>

#include "engine/ads/HouseAdSettings.h"

namespace engine {

class MobileAds {
 public:
  MobileAds() = delete;

  // Main thread only. The settings of the backend; applies to loads that start afterwards.
  static void Configure(HouseAdSettings settings);
  // Main thread only, with a Runtime running. Starts the backend (once; again only updates the
  // app id and the runtime). False, logged, for an app id of another form or without a runtime.
  static bool Initialize(const std::string& appId);
  // Main thread only. Stops the ad thread and forgets the app id; ads made before never load
  // or raise events again. Call it before the process ends.
  static void Shutdown();

  // Any thread. The app id of the last successful Initialize; empty when not initialised.
  static std::string AppId();
  // Any thread.
  static bool IsInitialized();
  // Any thread. True when `appId` has the app id form.
  static bool IsAppId(std::string_view appId);
};

}  // namespace engine
