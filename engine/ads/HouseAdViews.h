#pragma once
// HouseAdViews: the scene objects that show house ads, built in the canvas's reference units
// (1920 x 1080: one unit is one pixel at 1080p).
//
// Interstitial ("HouseInterstitial"): a screen canvas over everything else (sortingOrder
// kInterstitialSortingOrder) with a black backdrop that catches every touch, the picture fitted
// inside the canvas with its proportions kept, the title over a generated picture, and a close
// button ("HouseInterstitialClose", kCloseButtonSize units square, top right) that calls
// `onClose`.
//
// Banner ("HouseBanner"): a canvas just below the interstitial's with a strip of the ad size
// (dp * kCanvasUnitsPerDp) centred at the bottom or top edge: the picture at its left and the
// title beside it.
//
// Both roots survive scene loads; their owner destroys them. Main thread only.

#include <functional>

#include "engine/ads/AdCreative.h"
#include "engine/ads/AdSize.h"
#include "engine/core/SceneObject.h"

namespace engine {

class HouseAdViews {
 public:
  HouseAdViews() = delete;

  static constexpr int kInterstitialSortingOrder = 32000;
  static constexpr int kBannerSortingOrder = 31000;
  // Canvas units; at least 96 px at 1080p, an easy target for small fingers.
  static constexpr float kCloseButtonSize = 120;
  // Canvas units per dp: a phone screen of 1080 px height shows about 430 dp.
  static constexpr float kCanvasUnitsPerDp = 2.5f;

  static constexpr const char* kInterstitialName = "HouseInterstitial";
  static constexpr const char* kCloseButtonName = "HouseInterstitialClose";
  static constexpr const char* kBannerName = "HouseBanner";

  // Main thread only.
  static SceneObject& BuildInterstitial(const AdCreative& creative, std::function<void()> onClose);
  // Main thread only.
  static SceneObject& BuildBanner(const AdCreative& creative, AdSize size, AdPosition position);
};

}  // namespace engine
