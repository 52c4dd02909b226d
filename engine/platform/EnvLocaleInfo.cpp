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

// `part` converted letter by letter, when it is 2 or 3 ASCII letters; else empty.
std::string TwoOrThreeLetters(std::string_view part, char (*convert)(char)) {
  if (part.size() < 2 || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsAsciiLetter)) {
    return {};
  }
  std::string letters(part);
  std::transform(letters.begin(), letters.end(), letters.begin(), convert);
  return letters;
}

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
  return TwoOrThreeLetters(name.substr(underscore + 1), ToUpper);
}

std::string EnvLocaleInfo::LanguageOf(std::string_view localeName) {
  // The language is everything before the territory, codeset or modifier.
  return TwoOrThreeLetters(localeName.substr(0, localeName.find_first_of("_.@")), ToLower);
}

}  // namespace engine
