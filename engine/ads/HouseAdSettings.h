#pragma once
// What the house-ad backend serves: the promoted apps, whether requests are filled at all,
// and how long a load takes. Given to MobileAds::Configure before Initialize. Plain values;
// any thread.

#include <chrono>
#include <string>
#include <vector>

namespace engine {

// One promoted app.
struct HouseAd {
  std::string title;    // shown on a generated picture; the app's name or package id
  std::string artwork;  // resource path of its picture ("UI/ads/house_1" for UI/ads/house_1.png)
};

struct HouseAdSettings {
  // False: the backend answers like a network with no fill: loads never complete.
  bool fill = true;
  // Served in turn, one per load; with none, a generic placeholder is served.
  std::vector<HouseAd> ads;
  // Time from LoadAd to loaded, as a network round trip would take.
  std::chrono::milliseconds loadDelay{300};
};

}  // namespace engine
