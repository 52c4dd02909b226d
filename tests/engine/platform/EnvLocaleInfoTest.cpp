// The locale country from the POSIX locale variables: which variable wins and how a locale
// name gives a country.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/platform/EnvLocaleInfo.h"

using engine::DefaultLocale;
using engine::EnvLocaleInfo;

namespace {

// Runs EnvLocaleInfo on a map of variables instead of the process environment. CountryOf and
// LanguageOf are checked directly on single locale names, then Default is checked on whole sets of
// variables, where choosing the variable comes before parsing its value.
EnvLocaleInfo WithEnvironment(std::map<std::string, std::string> variables) {
  // The map is captured by value because the lookup is called after this function has returned and
  // its parameter is gone.
  return EnvLocaleInfo([variables](const char* name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) {
      return std::nullopt;
    }
    return found->second;
  });
}

}  // namespace

TEST(EnvLocaleInfo, CountryOfALocaleName) {
  // A country is two or three letters after the underscore, returned in upper case, and must be
  // followed by a dot, an at sign or the end. So en_us.utf8 gives US, while es_419, en_DEUX and
  // en_DE_x give nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "DE"},  {"ko_KR", "KR"},       {"en_us.utf8", "US"},   {"sr_RS@latin", "RS"},
      {"de_DE@euro", "DE"},   {"ast_ESP.UTF-8", "ESP"}, {"C", ""},          {"POSIX", ""},
      {"C.UTF-8", ""},        {"en", ""},            {"en.UTF-8", ""},       {"en_", ""},
      {"es_419.UTF-8", ""},   {"en_D", ""},          {"en_DEUX", ""},        {"en_D\"E", ""},
      {"en_DE_x", ""},        {"", ""},              {"en_\xc3\x9c" "B", ""},
  };
  for (const auto& [name, country] : cases) {
    EXPECT_EQ(EnvLocaleInfo::CountryOf(name), country) << name;
  }
}

TEST(EnvLocaleInfo, LanguageOfALocaleName) {
  // A language is two or three letters, returned in lower case, and needs no country after it: ko
  // alone is enough. One letter, four letters, C and POSIX give nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"ko_KR.UTF-8", "ko"}, {"ko", "ko"},   {"KO_kr", "ko"},  {"ast_ES", "ast"}, {"sr_RS@latin", "sr"},
      {"de.UTF-8", "de"},    {"C", ""},      {"POSIX", ""},    {"C.UTF-8", ""},   {"", ""},
      {"k_KR", ""},          {"kore_KR", ""}, {"k\"o_KR", ""}, {"_KR", ""},
  };
  for (const auto& [name, language] : cases) {
    EXPECT_EQ(EnvLocaleInfo::LanguageOf(name), language) << name;
  }
}

TEST(EnvLocaleInfo, TheFirstSetVariableOfLcAllLcMessagesLangWins) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::string country;
    std::string language;
  };
  // An empty variable counts as unset, so the search moves on. LC_ALL set to C does win, and gives
  // empty results instead of falling through to LANG. LC_CTYPE is not consulted.
  const Case cases[] = {
      {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "ko_KR"}}, "FR", "fr"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}, {"LANG", "ko_KR"}}, "DE", "de"},
      {{{"LC_MESSAGES", ""}, {"LANG", "ko_KR.UTF-8"}, {"LC_CTYPE", "ja_JP"}}, "KR", "ko"},
      {{{"LC_ALL", "C"}, {"LANG", "ko_KR"}}, "", ""},
      {{{"LC_CTYPE", "ja_JP"}}, "", ""},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    DefaultLocale locale = WithEnvironment(c.variables).Default();
    // The status is Found even when no variable names a locale; only the two strings are empty
    // then.
    EXPECT_EQ(locale.status, DefaultLocale::Status::Found);
    EXPECT_EQ(locale.country, c.country) << (c.variables.empty() ? "(none)" : c.variables.begin()->second);
    EXPECT_EQ(locale.language, c.language) << (c.variables.empty() ? "(none)" : c.variables.begin()->second);
  }
}
