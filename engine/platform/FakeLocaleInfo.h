#pragma once
// Test fake of LocaleInfo: answers the lookup it was given. Any thread (the answer is fixed).

#include <string>
#include <utility>

#include "engine/platform/LocaleInfo.h"

namespace engine {

class FakeLocaleInfo : public LocaleInfo {
 public:
  // A locale whose country is `country` (may be empty: a locale without a territory).
  explicit FakeLocaleInfo(std::string country, std::string language = "")
      : _answer{DefaultLocale::Status::Found, std::move(country), std::move(language)} {}
  // A failed lookup: NoLocaleClass or NoDefaultLocale.
  explicit FakeLocaleInfo(DefaultLocale::Status failure) : _answer{failure, {}, {}} {}

  DefaultLocale Default() const override { return _answer; }
  // Not thread-safe: set before the code under test asks.
  void SetLanguage(std::string language) { _answer.language = std::move(language); }

 private:
  DefaultLocale _answer;
};

}  // namespace engine
