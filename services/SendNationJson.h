#pragma once
// Body of the nation-code report, sent once per installation at the first launch.
// A plain record: public fields, no logic; a new one has every field unset.

#include <optional>
#include <string>

#include "engine/data/JsonRecord.h"

namespace Nevo {

struct SendNationJson {
  std::optional<std::string> os;          // platform code; the app sends "A"
  std::optional<std::string> category;    // category code of the app; the app sends "3"
  std::optional<std::string> appId;       // the app's number as decimal text
  std::optional<std::string> nationCode;  // the device's country code, as the locale gives it
};
ENGINE_JSON_RECORD(SendNationJson, os, category, appId, nationCode)

}  // namespace Nevo
