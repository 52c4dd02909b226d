// The preference file: any bytes as the stored file, opened with PlayerPrefs::Open.
//
// A file that is a JSON object is loaded value for value (its 32-bit integers and texts; members
// of another type are kept as they are, unread) and left as it is; anything else is damaged:
// moved aside byte for byte to "prefs.json.damaged-*", and the store starts empty. Either way
// the store stays usable: a write lands in a file that the next Open reads back, and the values
// and foreign members loaded from the input survive that write.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "FuzzSupport.h"
#include "engine/data/PlayerPrefs.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using fuzz_support::Check;

constexpr const char* kProbeKey = "fuzz probe";

// The file's members as PlayerPrefs must have loaded them (`object`) and kept unread
// (`foreign`); false when it must refuse the file.
bool ExpectedValues(std::string_view bytes, nlohmann::json& object, nlohmann::json& foreign) {
  nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    return false;
  }
  object = nlohmann::json::object();
  foreign = nlohmann::json::object();
  for (const auto& [key, value] : document.items()) {
    bool fits = value.is_string() ||
                (value.is_number_integer() &&
                 (value.is_number_unsigned() ? value.get<uint64_t>() <= uint64_t(INT32_MAX)
                                             : value.get<int64_t>() >= INT32_MIN &&
                                                   value.get<int64_t>() <= INT32_MAX));
    (fits ? object : foreign)[key] = value;
  }
  return true;
}

void CheckLoaded(const nlohmann::json& object, const std::string& when) {
  for (const auto& [key, value] : object.items()) {
    Check(PlayerPrefs::HasKey(key), when + ": key \"" + key + "\" is there");
    if (value.is_string()) {
      Check(PlayerPrefs::GetString(key, "\x01unset") == value.get<std::string>(), when + ": text of " + key);
    } else {
      Check(PlayerPrefs::GetInt(key, -1) == value.get<int32_t>() &&
                PlayerPrefs::GetInt(key, 1) == value.get<int32_t>(),
            when + ": integer of " + key);
    }
  }
}

// The single "prefs.json.damaged-*" file in `folder`, or an empty path.
fs::path DamagedCopy(const fs::path& folder) {
  fs::path found;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("prefs.json.damaged-")) {
      found = entry.path();
      ++count;
    }
  }
  return count == 1 ? found : fs::path();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = fuzz_support::AsText(data, size);
  const fs::path& folder = fuzz_support::EmptyScratch();
  const fs::path file = folder / "prefs.json";
  fuzz_support::WriteFileOrDie(file, bytes);

  PlayerPrefs::Open(file);
  nlohmann::json expected, foreign = nlohmann::json::object();
  if (ExpectedValues(bytes, expected, foreign)) {
    Check(fuzz_support::ReadFileOrDie(file) == bytes, "a good file is left as it was");
    Check(fuzz_support::ListFolder(folder) == "prefs.json prefs.json.lock",
          "nothing is moved aside: " + fuzz_support::ListFolder(folder));
    CheckLoaded(expected, "after Open");
    for (const auto& [key, value] : foreign.items()) {
      Check(!PlayerPrefs::HasKey(key), "a member of another type is not read: " + key);
    }
  } else {
    fs::path damaged = DamagedCopy(folder);
    Check(!damaged.empty(), "a damaged file is moved aside: " + fuzz_support::ListFolder(folder));
    Check(fuzz_support::ReadFileOrDie(damaged) == bytes, "the damaged copy is byte for byte the input");
    Check(!fs::exists(file), "nothing is left at the store's path");
    expected = nlohmann::json::object();
  }

  Check(PlayerPrefs::SetInt(kProbeKey, 7), "a write succeeds after Open");
  expected[kProbeKey] = 7;  // added, or replacing what the input held under it
  foreign.erase(kProbeKey);
  nlohmann::json written = nlohmann::json::parse(fuzz_support::ReadFileOrDie(file), nullptr, false);
  for (const auto& [key, value] : foreign.items()) {
    Check(written.is_object() && written.contains(key) && written[key] == value,
          "a member of another type is written back as it was: " + key);
  }
  PlayerPrefs::Open(file);
  CheckLoaded(expected, "after a write and a new Open");
  PlayerPrefs::Close();
  return 0;
}
