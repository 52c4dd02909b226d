#pragma once
// InterstitialAd: a full-screen ad for one ad unit, shaped like a mobile ad SDK's:
//
//   InterstitialAd ad(unitId);
//   ad.OnAdClosed().Add([](InterstitialAd& sender, const AdEventArgs&) { ... });  // ad thread
//   ad.LoadAd(AdRequest::Builder().Build());
//   ... later: if (ad.IsLoaded()) ad.Show();
//
// An InterstitialAd is a handle: copies refer to the same ad, and the ad lives while a handle
// or its overlay on screen holds it. One ad is shown at most once:
//
//   New --LoadAd--> Loading --(load delay, on the ad thread)--> Loaded --Show--> Showing
//   Showing --close button--> Closed (OnAdClosed raised on the ad thread)
//   any --Destroy--> Destroyed (its overlay, if any, is removed; no event)
//
// With no fill (ads disabled, MobileAds not initialised) Loading never ends. LoadAd on a
// loading or loaded ad starts the load again; LoadAd, Show and Destroy on an ad that cannot
// take them are ignored. The overlay is made and removed on the main thread, in step 2 of a
// frame after the call (HouseAdViews.h).
//
// Any thread, all of it.

#include <memory>
#include <string>

#include "engine/ads/AdEvent.h"
#include "engine/ads/AdRequest.h"

namespace engine {

class InterstitialAd {
 public:
  enum class State { New, Loading, Loaded, Showing, Closed, Destroyed };

  // Any thread. A new ad of `adUnitId`; nothing is loaded yet.
  explicit InterstitialAd(std::string adUnitId);

  // Any thread. Starts loading (see above).
  void LoadAd(const AdRequest& request);
  // Any thread. True from the end of the load until Show or Destroy.
  bool IsLoaded() const;
  // Any thread. Shows a loaded ad: its overlay appears on the main thread.
  void Show();
  // Any thread. Ends the ad; an overlay on screen is removed.
  void Destroy();

  // Any thread. The closed event, raised on the ad thread.
  AdEvent<InterstitialAd>& OnAdClosed() const;
  // Any thread.
  State state() const;
  const std::string& adUnitId() const;

  // Handles to the same ad compare equal.
  bool operator==(const InterstitialAd& other) const { return _impl == other._impl; }

  struct Impl;

 private:
  explicit InterstitialAd(std::shared_ptr<Impl> impl) : _impl(std::move(impl)) {}
  std::shared_ptr<Impl> _impl;
};

}  // namespace engine
