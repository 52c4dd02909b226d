#pragma once
// Content of the featured-link file on the storage host.
// A plain record: public fields, no logic; a new one has every field unset.

#include <optional>
#include <string>

#include "engine/data/JsonRecord.h"

namespace Nevo {

struct KidsUrlJson {
  std::optional<std::string> URL;   // a link that nothing uses yet
  std::optional<std::string> URL2;  // the featured link
};
ENGINE_JSON_RECORD(KidsUrlJson, URL, URL2)

}  // namespace Nevo
