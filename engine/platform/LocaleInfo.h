#pragma once
// LocaleInfo: the device's default locale, as far as the app needs it: the country (territory)
// and the language it names. The Linux backend is EnvLocaleInfo (the POSIX locale variables); FakeLocaleInfo
// answers what a test gives it, including the two ways a locale lookup can fail on a device
// (no locale class to ask, or no default locale), so callers can test their fallbacks.
// Reached through Platform::Current().localeInfo(). Any thread.

#include <string>

namespace engine {

// What a default-locale lookup found.
struct DefaultLocale {
  enum class Status {
    Found,            // a locale was found; `country` may still be empty (no territory)
    NoLocaleClass,    // the locale service itself could not be reached
    NoDefaultLocale,  // the service answered, but there is no default locale
  };
  Status status = Status::Found;
  // Two or three capital ASCII letters ("DE", "KR"), or empty when the locale names none.
  std::string country;
  // Two or three lower-case ASCII letters ("de", "ko"), or empty when the locale names none
  // ("C", "POSIX").
  std::string language;
};

class LocaleInfo {
 public:
  virtual ~LocaleInfo() = default;
  // Any thread. The default locale's country.
  virtual DefaultLocale Default() const = 0;
};

}  // namespace engine
