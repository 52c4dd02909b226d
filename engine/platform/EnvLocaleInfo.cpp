#include "engine/platform/EnvLocaleInfo.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {

// Decides the language of messages, most specific first.
constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<std::string> ReadProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) {
    return std::nullopt;
  }
  return std::string(value);
}

}  // namespace

EnvLocaleInfo::EnvLocaleInfo() : _environment(ReadProcessEnvironment) {}

DefaultLocale EnvLocaleInfo::Default() const {
  for (const char* name : kLocaleVariables) {
    std::optional<std::string> value = _environment(name);
    if (value && !value->empty()) {
      return DefaultLocale{DefaultLocale::Status::Found, CountryOf(*value), LanguageOf(*value)};
    }
  }
  return DefaultLocale{DefaultLocale::Status::Found, {}, {}};
}

std::string EnvLocaleInfo::CountryOf(std::string_view localeName) {
  // The territory sits between "_" and the codeset or modifier; "C" and "POSIX" have none.
  std::string_view name = localeName.substr(0, localeName.find_first_of(".@"));
  size_t underscore = name.find('_');
  if (underscore == std::string_view::npos) {
    return {};
  }
  std::string_view territory = name.substr(underscore + 1);
  if (territory.size() < 2 || territory.size() > 3 || !std::all_of(territory.begin(), territory.end(), IsAsciiLetter)) {
    return {};
  }
  std::string country(territory);
  std::transform(country.begin(), country.end(), country.begin(), ToUpper);
  return country;
}

}  // namespace engine

namespace engine {

std::string EnvLocaleInfo::LanguageOf(std::string_view localeName) {
  std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
  if (language.size() < 2 || language.size() > 3 || !std::all_of(language.begin(), language.end(), IsAsciiLetter)) {
    return {};
  }
  std::string lower(language);
  std::transform(lower.begin(), lower.end(), lower.begin(), ToLower);
  return lower;
}

}  // namespace engine
