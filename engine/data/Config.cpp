/*
 * Keeps a table of named, typed settings, each with a default and a current value, and for numeric
 * ones a permitted range. A key must be defined before it can be loaded, set or read. New values
 * arrive as JSON, as typed values or as plain text, and pass a type check and a range check before
 * they replace the current one. Bad input comes back as a failure message, while reading an
 * undefined or differently typed key is logged and yields an empty value. One mutex guards the
 * table, and readers receive copies.
 */
#include "engine/data/Config.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Log.h"
#include "engine/data/EngineConfigKeys.h"
#include "engine/data/SmallFile.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

std::string_view WithArticle(ConfigType type) {
  switch (type) {
    case ConfigType::Bool: return "a boolean";
    case ConfigType::Integer: return "an integer";
    case ConfigType::Number: return "a number";
    case ConfigType::String: return "a string";
    case ConfigType::StringList: return "a list of strings";
    case ConfigType::StringMap: return "a map of strings";
  }
  return "a value";
}

Failure WrongType(std::string_view name, ConfigType type) {
  return Failure{"config: key " + Quoted(name) + " must be " + std::string(WithArticle(type))};
}

Failure UnknownKey(std::string_view name) { return Failure{"config: unknown key " + Quoted(name)}; }

// "0.01", "86400": a range end as a person writes it.
std::string NumberText(double value) {
  // JSON writes a whole double with a trailing ".0", so 86400 comes out as "86400.0" and loses its
  // last two characters; 0.01 is left as it is.
  Json json = value;
  std::string text = json.dump();
  return text.ends_with(".0") ? text.substr(0, text.size() - 2) : text;
}

// Refused when a number or integer lies outside the key's range (NaN included).
Result<void> CheckRange(const ConfigKey& key, const ConfigValue& value) {
  double number = 0;
  if (auto* integer = std::get_if<int64_t>(&value)) {
    number = double(*integer);
  } else if (auto* real = std::get_if<double>(&value)) {
    number = *real;
  } else {
    // Booleans, strings, lists and maps have no range and pass.
    return {};
  }
  // Asks whether the value is inside, not outside: comparisons with NaN are false, so NaN falls
  // through to the refusal. A test for below or above would let it pass.
  if (number >= key.range.min && number <= key.range.max) {
    return {};
  }
  std::string unit = key.range.unit.empty() ? "" : " " + key.range.unit;
  return Failure{"config: key " + Quoted(key.name) + " must be from " + NumberText(key.range.min) + " to " +
                 NumberText(key.range.max) + unit + ", not " + ConfigValueText(value)};
}

// An empty array passes as well, since all_of holds when there are no items, so [] sets an empty
// list. The same goes for {} and maps below.
bool IsStringArray(const Json& json) {
  return json.is_array() &&
         std::all_of(json.begin(), json.end(), [](const Json& item) { return item.is_string(); });
}

bool IsStringObject(const Json& json) {
  return json.is_object() &&
         std::all_of(json.begin(), json.end(), [](const Json& item) { return item.is_string(); });
}

// The JSON value as a value of `type`, or nullopt when it is not one.
std::optional<ConfigValue> FromJson(ConfigType type, const Json& json) {
  switch (type) {
    case ConfigType::Bool:
      if (json.is_boolean()) return ConfigValue(json.get<bool>());
      break;
    case ConfigType::Integer:
      // The parser keeps non-negative integers as unsigned. 9223372036854775807 still fits
      // int64_t, but one more would turn negative in the conversion and is refused. 10.0 is a
      // floating-point value in JSON and does not count as an integer.
      if (json.is_number_integer() &&
          (!json.is_number_unsigned() || json.get<uint64_t>() <= uint64_t(INT64_MAX))) {
        return ConfigValue(json.get<int64_t>());
      }
      break;
    case ConfigType::Number:
      // Whole numbers are accepted too: 10 becomes 10.0.
      if (json.is_number()) return ConfigValue(json.get<double>());
      break;
    case ConfigType::String:
      if (json.is_string()) return ConfigValue(json.get<std::string>());
      break;
    case ConfigType::StringList:
      if (IsStringArray(json)) return ConfigValue(json.get<StringList>());
      break;
    case ConfigType::StringMap:
      if (IsStringObject(json)) return ConfigValue(json.get<StringMap>());
      break;
  }
  return std::nullopt;
}

Json ToJson(const ConfigValue& value) {
  // Json is built from the alternative the variant holds, so a string becomes a JSON string and a
  // map a JSON object.
  return std::visit([](const auto& v) { return Json(v); }, value);
}

Result<Json> ParseObject(std::string_view text) {
  Json document;
  try {
    document = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return Failure{std::string("config: not valid JSON: ") + e.what()};
  }
  // Text such as [1] is valid JSON but has no key names to look up, so it is refused with its
  // type, "array".
  if (!document.is_object()) {
    return Failure{std::string("config: the top level must be a JSON object, but is ") +
                   document.type_name()};
  }
  return document;
}

}  // namespace

std::string_view ConfigTypeName(ConfigType type) {
  switch (type) {
    case ConfigType::Bool: return "boolean";
    case ConfigType::Integer: return "integer";
    case ConfigType::Number: return "number";
    case ConfigType::String: return "string";
    case ConfigType::StringList: return "list of strings";
    case ConfigType::StringMap: return "map of strings";
  }
  return "value";
}

// Relies on ConfigType listing its values in the same order as the alternatives of ConfigValue. A
// type added to one must go at the same place in the other.
ConfigType TypeOf(const ConfigValue& value) { return ConfigType(value.index()); }

std::string ConfigValueText(const ConfigValue& value) {
  // Indent -1 keeps the text on one line. The replace handler matters for strings that are not
  // valid UTF-8, on which dump would otherwise throw.
  return ToJson(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Config& Config::Global() {
  // A local static is initialised once even when several threads arrive together, and the engine's
  // keys are in place before any of them gets the object.
  static Config* global = [] {
    auto* config = new Config();  // never destroyed: read by threads that may outlive main()
    DefineEngineConfigKeys(*config);
    return config;
  }();
  return *global;
}

bool Config::Define(std::string name, ConfigValue defaultValue, std::string description, ConfigRange range) {
  ConfigType type = TypeOf(defaultValue);
  // A range given for another type is dropped, so it neither appears in Keys nor makes two
  // otherwise equal definitions differ.
  if (type != ConfigType::Integer && type != ConfigType::Number) {
    range = {};
  }
  ConfigKey key{name, type, std::move(defaultValue), std::move(description), std::move(range)};
  // The default must obey the key's own range, otherwise Reset would bring back a value that Set
  // refuses. This needs no lock, as the key is still local.
  if (auto inRange = CheckRange(key, key.defaultValue); !inRange) {
    Log::Error(inRange.error() + " (its default); the key is not defined");
    return false;
  }
  std::lock_guard lock(_mutex);
  auto found = _entries.find(name);
  if (found != _entries.end()) {
    const ConfigKey& old = found->second.key;
    // Repeating an identical definition succeeds and leaves the current value alone, even one
    // already loaded or set. A different default, description or range is refused.
    if (old.defaultValue == key.defaultValue && old.description == key.description &&
        old.range.min == key.range.min && old.range.max == key.range.max && old.range.unit == key.range.unit) {
      return true;
    }
    Log::Error("config: key " + Quoted(name) + " is defined twice; keeping the first definition");
    return false;
  }
  // Copied before `key` is moved into the entry, so a new key starts out at its default.
  ConfigValue value = key.defaultValue;
  _entries.emplace(std::move(name), Entry{std::move(key), std::move(value)});
  return true;
}

bool Config::DefineBool(std::string name, bool defaultValue, std::string description) {
  return Define(std::move(name), defaultValue, std::move(description));
}

bool Config::DefineInt(std::string name, int64_t defaultValue, std::string description, ConfigRange range) {
  return Define(std::move(name), defaultValue, std::move(description), std::move(range));
}

bool Config::DefineNumber(std::string name, double defaultValue, std::string description, ConfigRange range) {
  return Define(std::move(name), defaultValue, std::move(description), std::move(range));
}

bool Config::DefineString(std::string name, std::string defaultValue, std::string description) {
  return Define(std::move(name), std::move(defaultValue), std::move(description));
}

bool Config::DefineStringList(std::string name, StringList defaultValue, std::string description) {
  return Define(std::move(name), std::move(defaultValue), std::move(description));
}

bool Config::DefineStringMap(std::string name, StringMap defaultValue, std::string description) {
  return Define(std::move(name), std::move(defaultValue), std::move(description));
}

Result<void> Config::LoadFile(const std::filesystem::path& path) {
  auto text = ReadSmallFile(path, kConfigFile);
  if (!text.ok()) {
    return Failure{"config: cannot read " + path.string() + ": " + text.error()};
  }
  return LoadText(text.value());
}

// Applies the whole document or nothing. If the first member is good and the second has the wrong
// type, the first keeps its old value too. Keys the document does not mention are unchanged.
Result<void> Config::LoadText(std::string_view json) {
  auto document = ParseObject(json);
  if (!document.ok()) {
    return Failure{document.error()};
  }
  std::lock_guard lock(_mutex);
  // Holds pointers into the table; they stay good because the lock is held to the end and no entry
  // is added or removed meanwhile.
  std::vector<std::pair<Entry*, ConfigValue>> changes;
  for (auto& [name, member] : document.value().items()) {
    auto entry = _entries.find(name);
    if (entry == _entries.end()) {
      return UnknownKey(name);
    }
    auto value = FromJson(entry->second.key.type, member);
    if (!value) {
      return WrongType(name, entry->second.key.type);
    }
    if (auto inRange = CheckRange(entry->second.key, *value); !inRange) {
      return Failure{inRange.error()};
    }
    changes.emplace_back(&entry->second, std::move(*value));
  }
  for (auto& [entry, value] : changes) {
    entry->value = std::move(value);
  }
  return {};
}

// Returns a copy made under the lock, so the caller's value is unaffected by a later Set. An
// undefined key or a wrong type gives T{}: false, 0, or an empty string, list or map. An Integer
// key is not readable as a Number.
template <typename T>
T Config::Get(std::string_view name, ConfigType type) const {
  std::lock_guard lock(_mutex);
  auto entry = _entries.find(name);
  if (entry == _entries.end()) {
    Log::Error("config: undefined key " + Quoted(name));
    return T{};
  }
  if (entry->second.key.type != type) {
    Log::Error("config: key " + Quoted(name) + " is " +
               std::string(WithArticle(entry->second.key.type)) + ", not " +
               std::string(WithArticle(type)));
    return T{};
  }
  return std::get<T>(entry->second.value);
}

bool Config::GetBool(std::string_view name) const { return Get<bool>(name, ConfigType::Bool); }

int64_t Config::GetInt(std::string_view name) const {
  return Get<int64_t>(name, ConfigType::Integer);
}

double Config::GetNumber(std::string_view name) const {
  return Get<double>(name, ConfigType::Number);
}

std::string Config::GetString(std::string_view name) const {
  return Get<std::string>(name, ConfigType::String);
}

StringList Config::GetStringList(std::string_view name) const {
  return Get<StringList>(name, ConfigType::StringList);
}

StringMap Config::GetStringMap(std::string_view name) const {
  return Get<StringMap>(name, ConfigType::StringMap);
}

Result<void> Config::Set(std::string_view name, ConfigValue value) {
  std::lock_guard lock(_mutex);
  auto entry = _entries.find(name);
  if (entry == _entries.end()) {
    return UnknownKey(name);
  }
  ConfigType type = entry->second.key.type;
  // Widening goes one way only: a double given for an Integer key is a type error, even when it is
  // whole.
  if (type == ConfigType::Number && TypeOf(value) == ConfigType::Integer) {
    value = double(std::get<int64_t>(value));  // 10 is a fine number of seconds
  }
  if (TypeOf(value) != type) {
    return WrongType(name, type);
  }
  if (auto inRange = CheckRange(entry->second.key, value); !inRange) {
    return inRange;
  }
  entry->second.value = std::move(value);
  return {};
}

Result<void> Config::SetFromText(std::string_view name, std::string_view text) {
  ConfigType type;
  {
    std::lock_guard lock(_mutex);
    auto entry = _entries.find(name);
    if (entry == _entries.end()) {
      return UnknownKey(name);
    }
    type = entry->second.key.type;
  }
  // String keys take the text as it stands, without quotes: 10 is stored as "10". Other types are
  // read as JSON, so a list is written ["a","b"].
  if (type == ConfigType::String) {
    return Set(name, std::string(text));
  }
  // The last argument turns exceptions off; bad text gives a discarded value, which is reported
  // like a value of the wrong type.
  Json json = Json::parse(text.begin(), text.end(), nullptr, false);
  auto value = json.is_discarded() ? std::nullopt : FromJson(type, json);
  if (!value) {
    return WrongType(name, type);
  }
  return Set(name, std::move(*value));
}

// Drops loaded and set values; the keys stay defined.
void Config::Reset() {
  std::lock_guard lock(_mutex);
  for (auto& [name, entry] : _entries) {
    entry.value = entry.key.defaultValue;
  }
}

std::vector<ConfigKey> Config::Keys() const {
  std::lock_guard lock(_mutex);
  std::vector<ConfigKey> keys;
  for (auto& [name, entry] : _entries) {
    keys.push_back(entry.key);
  }
  return keys;
}

std::string Config::Describe() const {
  std::string text;
  // Works on the copy Keys returns, so the lock is not held while the text is built. It shows the
  // defaults, not the current values.
  for (auto& key : Keys()) {
    text += key.name + " (" + std::string(ConfigTypeName(key.type)) + ", default " +
            ConfigValueText(key.defaultValue) + "): " + key.description + "\n";
  }
  return text;
}

}  // namespace engine
