#include "engine/data/PlayerPrefs.h"

#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "engine/core/Log.h"
#include "engine/data/FileIo.h"

namespace engine {

namespace {

using Json = nlohmann::json;
using Value = std::variant<int32_t, std::string>;
using Values = std::map<std::string, Value>;

struct Store {
  std::mutex mutex;  // guards every field below
  std::filesystem::path file;  // empty: memory only
  Values values;
  bool inSync = true;          // the file holds `values`
  bool warnedMemoryOnly = false;
};

Store& State() {
  static auto* store = new Store();  // never destroyed: preferences may be written during exit
  return *store;
}

bool IsValidUtf8(const std::string& text) {
  try {
    (void)Json(text).dump();  // the strict dump refuses ill-formed UTF-8 (type_error 316)
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

// What Open() found in the file.
struct Loaded {
  std::optional<Values> values;  // nullopt: the file is damaged
  std::string damage;            // why, when damaged
};

std::optional<Value> ToValue(const Json& member) {
  if (member.is_string()) {
    return member.get<std::string>();
  }
  if (member.is_number_integer()) {
    if (member.is_number_unsigned() ? member.get<uint64_t>() <= uint64_t(INT32_MAX)
                                    : member.get<int64_t>() >= INT32_MIN &&
                                          member.get<int64_t>() <= INT32_MAX) {
      return int32_t(member.get<int64_t>());
    }
  }
  return std::nullopt;
}

Loaded Parse(const std::string& bytes) {
  Json document;
  try {
    document = Json::parse(bytes);
  } catch (const Json::exception& e) {
    return {std::nullopt, e.what()};
  }
  if (!document.is_object()) {
    return {std::nullopt, std::string("the top level is ") + document.type_name() + ", not an object"};
  }
  Values values;
  for (auto& [key, member] : document.items()) {
    auto value = ToValue(member);
    if (!value) {
      return {std::nullopt, "member \"" + key + "\" is neither a 32-bit integer nor a text"};
    }
    values.emplace(key, std::move(*value));
  }
  return {std::move(values), ""};
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// Keeps a damaged file for inspection and starts empty. When it cannot be moved, the store
// stays in memory only, so no later write destroys it.
void SetDamagedAside(Store& store, const std::string& damage) {
  std::string file = store.file.string();
  auto aside = MoveAside(store.file, "damaged-" + UtcStamp());
  if (aside.ok()) {
    Log::Warning("PlayerPrefs: " + file + " is damaged (" + damage + "); moved it to " +
                 aside.value().string() + " and starting empty");
    return;
  }
  Log::Error("PlayerPrefs: " + file + " is damaged (" + damage + ") and cannot be moved aside (" +
             aside.error() + "); keeping preferences in memory only");
  store.file.clear();
  store.warnedMemoryOnly = true;
}

void Load(Store& store) {
  if (size_t removed = RemoveUnfinishedWrites(store.file); removed > 0) {
    Log::Info("PlayerPrefs: removed " + std::to_string(removed) + " unfinished write(s) of " + store.file.string() +
              " left by a run that ended while writing");
  }
  int error = 0;
  auto bytes = ReadWholeFile(store.file, &error);
  if (error == ENOENT || error == ENOTDIR) {
    return;  // no file: an empty store
  }
  if (!bytes.ok()) {
    SetDamagedAside(store, "cannot read it: " + bytes.error());
    return;
  }
  Loaded loaded = Parse(bytes.value());
  if (!loaded.values) {
    SetDamagedAside(store, loaded.damage);
    return;
  }
  store.values = std::move(*loaded.values);
}

std::string Serialise(const Values& values) {
  Json document = Json::object();
  for (auto& entry : values) {
    std::visit([&](const auto& value) { document[entry.first] = value; }, entry.second);
  }
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Writes the whole store to the file; the caller holds the mutex.
bool Persist(Store& store) {
  if (store.file.empty()) {
    if (!store.warnedMemoryOnly) {
      store.warnedMemoryOnly = true;
      Log::Warning("PlayerPrefs: no file is open; preferences are kept in memory only");
    }
    return true;
  }
  auto written = WriteFileAtomically(store.file, Serialise(store.values));
  store.inSync = written.ok();
  if (!written.ok()) {
    Log::Error("PlayerPrefs: cannot write " + store.file.string() + ": " + written.error() +
               "; the change is kept in memory only");
  }
  return written.ok();
}

bool SetValue(const std::string& key, Value value) {
  if (!IsValidUtf8(key) || (std::holds_alternative<std::string>(value) &&
                            !IsValidUtf8(std::get<std::string>(value)))) {
    Log::Error("PlayerPrefs: the key or text for \"" + key + "\" is not valid UTF-8; not stored");
    return false;
  }
  auto& store = State();
  std::lock_guard lock(store.mutex);
  store.values.insert_or_assign(key, std::move(value));
  return Persist(store);
}

template <typename T>
T GetValue(const std::string& key, const T& defaultValue) {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  auto it = store.values.find(key);
  if (it == store.values.end() || !std::holds_alternative<T>(it->second)) {
    return defaultValue;
  }
  return std::get<T>(it->second);
}

}  // namespace

void PlayerPrefs::Open(std::filesystem::path file) {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  store.file = std::move(file);
  store.values.clear();
  store.inSync = true;
  store.warnedMemoryOnly = false;
  Load(store);
}

void PlayerPrefs::Close() {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  store.file.clear();
  store.values.clear();
  store.inSync = true;
  store.warnedMemoryOnly = false;
}

std::filesystem::path PlayerPrefs::FilePath() {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  return store.file;
}

bool PlayerPrefs::HasKey(const std::string& key) {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  return store.values.contains(key);
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) {
  return GetValue<int32_t>(key, defaultValue);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return GetValue<std::string>(key, defaultValue);
}

bool PlayerPrefs::SetInt(const std::string& key, int32_t value) { return SetValue(key, value); }

bool PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  return SetValue(key, value);
}

bool PlayerPrefs::DeleteKey(const std::string& key) {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  if (store.values.erase(key) == 0 && store.inSync) {
    return true;  // nothing changed and the file is current
  }
  return Persist(store);
}

bool PlayerPrefs::DeleteAll() {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  store.values.clear();
  return Persist(store);
}

bool PlayerPrefs::Save() {
  auto& store = State();
  std::lock_guard lock(store.mutex);
  return store.inSync || Persist(store);
}

}  // namespace engine
