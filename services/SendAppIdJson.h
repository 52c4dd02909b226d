#pragma once
// Body of the app-start report, sent at every launch after the first.
// A plain record: public fields, no logic; a new one has every field unset.

#include <optional>
#include <string>

#include "engine/data/JsonRecord.h"

namespace Nevo {

struct SendAppIdJson {
  std::optional<std::string> os;        // platform code; the app sends "A"
  std::optional<std::string> category;  // category code of the app; the app sends "3"
  std::optional<std::string> appId;     // the app's number as decimal text
};
ENGINE_JSON_RECORD(SendAppIdJson, os, category, appId)

}  // namespace Nevo
