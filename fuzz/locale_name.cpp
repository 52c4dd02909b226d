// Locale names from the environment ("ko_KR.UTF-8@euro"): any bytes through
// EnvLocaleInfo::CountryOf and LanguageOf, and, split at line ends into LC_ALL, LC_MESSAGES and LANG (a
// variable past the last line is unset), through EnvLocaleInfo::Default.
//
// A country is empty or two or three capital ASCII letters, and it is the territory written in
// the name itself, before any codeset or modifier, which therefore do not change it. The
// default locale is always found and takes its country from the first variable set to a
// non-empty name. A language is empty or two or three lower-case ASCII letters, the name's
// beginning up to its territory, codeset or modifier.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "engine/platform/EnvLocaleInfo.h"

namespace {

using engine::EnvLocaleInfo;
using fuzz_support::Check;

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

void CheckName(std::string_view name) {
  const std::string country = EnvLocaleInfo::CountryOf(name);
  if (!country.empty()) {
    Check(country.size() >= 2 && country.size() <= 3, "a country has two or three letters: " + country);
    for (char c : country) {
      Check(IsCapital(c), "a country is capital ASCII letters: " + country);
    }
    const std::string_view beforeCodeset = name.substr(0, name.find_first_of(".@"));
    Check(Upper(beforeCodeset).ends_with("_" + country), "the country is the name's territory: " + country);
  }
  const std::string language = EnvLocaleInfo::LanguageOf(name);
  if (!language.empty()) {
    Check(language.size() >= 2 && language.size() <= 3, "a language has two or three letters: " + language);
    Check(std::all_of(language.begin(), language.end(), IsLower), "a language is lower-case ASCII letters: " + language);
    const std::string_view head = name.substr(0, name.find_first_of("_.@"));
    Check(head.size() == language.size(), "the language is the name's beginning: " + language);
  }
  if (name.find_first_of(".@") == std::string_view::npos) {
    const std::string plain(name);
    Check(EnvLocaleInfo::CountryOf(plain + ".UTF-8") == country, "a codeset does not change the country");
    Check(EnvLocaleInfo::CountryOf(plain + "@euro") == country, "a modifier does not change the country");
    Check(EnvLocaleInfo::LanguageOf(plain + ".UTF-8") == language, "a codeset does not change the language");
  }
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void CheckDefault(const std::vector<std::string>& values) {
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  auto lookUp = [&](const char* variable) -> std::optional<std::string> {
    for (size_t i = 0; i < std::size(kNames) && i < values.size(); ++i) {
      if (std::string_view(kNames[i]) == variable) {
        return values[i];
      }
    }
    return std::nullopt;
  };
  std::string expected;
  std::string expectedLanguage;
  for (size_t i = 0; i < std::size(kNames) && i < values.size(); ++i) {
    if (!values[i].empty()) {
      expected = EnvLocaleInfo::CountryOf(values[i]);
      expectedLanguage = EnvLocaleInfo::LanguageOf(values[i]);
      break;
    }
  }
  engine::DefaultLocale locale = EnvLocaleInfo(lookUp).Default();
  Check(locale.status == engine::DefaultLocale::Status::Found, "the environment's locale is always found");
  Check(locale.country == expected, "the first non-empty variable decides: " + locale.country + " / " + expected);
  Check(locale.language == expectedLanguage, "the same variable gives the language: " + locale.language);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz_support::AsText(data, size);
  CheckName(text);
  const std::vector<std::string> lines = Lines(text);
  for (const std::string& line : lines) {
    CheckName(line);
  }
  CheckDefault(lines);
  return 0;
}
