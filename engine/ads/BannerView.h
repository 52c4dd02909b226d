#pragma once
// BannerView: a banner ad for one ad unit, of a size at a screen edge, shaped like a mobile ad
// SDK's:
//
//   BannerView banner(unitId, AdSize::Banner, AdPosition::Bottom);
//   banner.LoadAd(AdRequest::Builder().Build());
//   banner.Hide();   ... banner.Show();
//
// A banner is visible unless hidden: it appears on the main thread once loaded and Show and
// Hide switch it at any time, before the load included. LoadAd again replaces the picture
// once the new load ends. With no fill it never appears. A handle: copies refer to the same
// banner, which lives while a handle holds it; Destroy removes it from the screen.
//
// Any thread, all of it.

#include <memory>
#include <string>

#include "engine/ads/AdRequest.h"
#include "engine/ads/AdSize.h"

namespace engine {

class BannerView {
 public:
  // Any thread.
  BannerView(std::string adUnitId, AdSize size, AdPosition position);

  // Any thread. Starts loading.
  void LoadAd(const AdRequest& request);
  // Any thread. Shows or hides the banner; its strip follows on the main thread.
  void Show();
  void Hide();
  // Any thread. Removes the banner for good.
  void Destroy();

  // Any thread.
  bool IsLoaded() const;
  bool visible() const;
  const std::string& adUnitId() const;
  AdSize size() const;
  AdPosition position() const;

  bool operator==(const BannerView& other) const { return _impl == other._impl; }

  struct Impl;

 private:
  std::shared_ptr<Impl> _impl;
};

}  // namespace engine
