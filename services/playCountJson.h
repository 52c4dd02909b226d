#pragma once
// Body of the play-count report, and the record the server answers it with.
// A plain record: public fields, no logic; a new one has every field unset (`no` is 0).

#include <cstdint>
#include <optional>
#include <string>

#include "engine/data/JsonRecord.h"

namespace Nevo {

struct playCountJson {
  std::optional<std::string> package;   // package id of the app that played the episode
  std::optional<std::string> identify;  // the device's id
  std::optional<std::string> os;        // platform code; the operation sets "A"
  std::optional<std::string> season;    // the season number as decimal text
  int32_t no = 0;                       // number of the episode played; a JSON number
  std::optional<std::string> ret;       // unset in the report (sent as ""); set in the answer
};
ENGINE_JSON_RECORD(playCountJson, package, identify, os, season, no, ret)

}  // namespace Nevo
