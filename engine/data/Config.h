#pragma once
// Typed configuration: every key is defined once, by name, with a type, a compiled-in default
// and a one-line description; a JSON config file (one object, key -> value) overrides values.
// The file is checked as a whole before anything of it is applied: an unknown key, a value of
// the wrong type, a number outside its key's range or a file that is not a JSON object is
// refused with a message naming the key. Every number key has a range (by default any finite
// value), checked on every way in (file, Set, SetFromText), so a reader may convert a value to
// another unit or type without overflow.
//
// Keys are defined at start-up, before the file is loaded (the engine's own keys are in
// EngineConfigKeys.h; each layer adds its own the same way). Asking for an undefined key, or
// with the getter of another type, is a programming error: it is logged and the type's empty
// value is returned.
//
// Threads: define and load on the main thread at start-up; every function is safe from any
// thread (one mutex guards the keys and values).

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

using StringList = std::vector<std::string>;
using StringMap = std::map<std::string, std::string>;

// The alternatives' order matches ConfigType.
using ConfigValue = std::variant<bool, int64_t, double, std::string, StringList, StringMap>;

enum class ConfigType { Bool, Integer, Number, String, StringList, StringMap };

// "boolean", "integer", "number", "string", "list of strings", "map of strings". Any thread.
std::string_view ConfigTypeName(ConfigType type);
// The type a value holds. Any thread.
ConfigType TypeOf(const ConfigValue& value);
// The value as compact JSON text, e.g. 30.0, "text", ["a","b"]. Any thread.
std::string ConfigValueText(const ConfigValue& value);

// The values a number or integer key accepts, both ends included.
struct ConfigRange {
  double min = -std::numeric_limits<double>::max();
  double max = std::numeric_limits<double>::max();
  std::string unit;  // "seconds", ...; empty: none; for the refusal's message
};

struct ConfigKey {
  std::string name;
  ConfigType type;
  ConfigValue defaultValue;
  std::string description;  // one line
  ConfigRange range;        // number and integer keys only
};

class Config {
 public:
  Config() = default;
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;

  // The process-wide configuration, with the engine's keys already defined. Any thread.
  static Config& Global();

  // Any thread. Defines `name` with the default's type. Defining a key again with exactly
  // the same type, default and description does nothing; any other redefinition is logged as
  // an error and the first definition stays. False in that case.
  // `range` applies to number and integer keys; a default outside it is a programming error
  // (logged, the key is not defined).
  bool Define(std::string name, ConfigValue defaultValue, std::string description, ConfigRange range = {});
  bool DefineBool(std::string name, bool defaultValue, std::string description);
  bool DefineInt(std::string name, int64_t defaultValue, std::string description, ConfigRange range = {});
  bool DefineNumber(std::string name, double defaultValue, std::string description, ConfigRange range = {});
  bool DefineString(std::string name, std::string defaultValue, std::string description);
  bool DefineStringList(std::string name, StringList defaultValue, std::string description);
  bool DefineStringMap(std::string name, StringMap defaultValue, std::string description);

  // Any thread. Applies a JSON config file; a missing or unreadable file is an error. On any
  // error nothing of the file is applied.
  Result<void> LoadFile(const std::filesystem::path& path);
  // Any thread. As LoadFile, from text.
  Result<void> LoadText(std::string_view json);

  // Any thread. The current value; an undefined key or another type logs an error and gives
  // the type's empty value.
  bool GetBool(std::string_view name) const;
  int64_t GetInt(std::string_view name) const;
  double GetNumber(std::string_view name) const;
  std::string GetString(std::string_view name) const;
  StringList GetStringList(std::string_view name) const;
  StringMap GetStringMap(std::string_view name) const;

  // Any thread. Overrides one value; refused, with the same messages as a file, for an
  // undefined key or a value of another type.
  Result<void> Set(std::string_view name, ConfigValue value);
  // Any thread. Overrides one value from command-line text: a string key takes the text as
  // it is, every other type reads it as JSON (true, 5, 2.5, ["a"], {"k":"v"}).
  Result<void> SetFromText(std::string_view name, std::string_view text);

  // Any thread. Every value back to its default; the definitions stay.
  void Reset();
  // Any thread. The definitions, sorted by name.
  std::vector<ConfigKey> Keys() const;
  // Any thread. One line per key, sorted by name: "name (type, default D): description".
  std::string Describe() const;

 private:
  struct Entry {
    ConfigKey key;
    ConfigValue value;
  };

  template <typename T>
  T Get(std::string_view name, ConfigType type) const;

  mutable std::mutex _mutex;  // guards _entries
  std::map<std::string, Entry, std::less<>> _entries;
};

}  // namespace engine
