#pragma once
// The Linux backend of LocaleInfo: the locale named by the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty (the variables that decide the language of messages), read
// as language[_territory][.codeset][@modifier].
//
// The country is the territory in capitals when it is 2 or 3 ASCII letters ("de_DE.UTF-8" ->
// "DE", "sr_rs@latin" -> "RS"); it is empty for "C", "POSIX", a locale without a territory,
// and a territory of any other form ("es_419", "x_D-E"), so nothing but letters ever reaches a
// report. The language is the part before the territory in lower case when it is 2 or 3 ASCII
// letters ("ko_KR.UTF-8" -> "ko"), else empty ("C", "POSIX"). With none of the variables set the locale is the POSIX one: empty country. The
// lookup itself never fails here (status Found).
//
// Any thread (the environment is only read; setenv from another thread at the same time is
// the caller's race, as with getenv).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/LocaleInfo.h"

namespace engine {

class EnvLocaleInfo : public LocaleInfo {
 public:
  // Looks up one environment variable; none when it is not set.
  using Environment = std::function<std::optional<std::string>(const char* name)>;

  // Reads the process environment.
  EnvLocaleInfo();
  // Reads `environment` instead (tests).
  explicit EnvLocaleInfo(Environment environment) : _environment(std::move(environment)) {}

  // Any thread.
  DefaultLocale Default() const override;

  // Any thread. The country of one locale name, by the rules above.
  static std::string CountryOf(std::string_view localeName);
  // Any thread. The language of one locale name, by the rules above.
  static std::string LanguageOf(std::string_view localeName);

 private:
  Environment _environment;
};

}  // namespace engine
