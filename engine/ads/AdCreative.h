#pragma once
// AdCreative: what one loaded ad shows: a picture and the promoted app's title. Load() reads
// the packaged artwork; where there is none (or it cannot be decoded, logged as a warning) it
// draws a placeholder picture instead, a soft diagonal gradient with a frame in colours picked
// from the title, over which the views write the title.
//
// Any thread: loads run on the ad thread and the result is handed to the main thread, which
// owns it from then on (see Texture.h).

#include <memory>
#include <string>

#include "engine/ads/HouseAdSettings.h"
#include "engine/render/Texture.h"

namespace engine {

struct AdCreative {
  std::shared_ptr<Texture> picture;
  std::string title;
  bool generated = false;  // true: a placeholder drawn here; the views then show the title

  // Placeholder picture size, in pixels (16:9, like the interstitial's screen).
  static constexpr int kPlaceholderWidth = 640;
  static constexpr int kPlaceholderHeight = 360;

  // Any thread. The creative of `ad`.
  static AdCreative Load(const HouseAd& ad);
  // Any thread. The generated creative of `title`.
  static AdCreative Placeholder(const std::string& title);
};

}  // namespace engine
