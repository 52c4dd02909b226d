#pragma once
// Body of the ad-shown report.
// A plain record: public fields, no logic; a new one has every field unset.

#include <optional>
#include <string>

#include "engine/data/JsonRecord.h"

namespace Nevo {

struct SendAdMobJson {
  std::optional<std::string> os;        // platform code; the app sends "A"
  std::optional<std::string> category;  // category code of the app; the app sends "3"
  std::optional<std::string> appId;     // the app's number as decimal text
};
ENGINE_JSON_RECORD(SendAdMobJson, os, category, appId)

}  // namespace Nevo
