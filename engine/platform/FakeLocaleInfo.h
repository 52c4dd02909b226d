#pragma once
// Test fake of LocaleInfo: answers the lookup it was given. Any thread (the answer is fixed).

#include <string>
#include <utility>

#include "engine/platform/LocaleInfo.h"

namespace engine {

class FakeLocaleInfo : public LocaleInfo {
 public:
  // A locale whose country is `country` (may be empty: a locale without a territory).
  explicit FakeLocaleInfo(std::string country) : _answer{DefaultLocale::Status::Found, std::move(country)} {}
  // A failed lookup: NoLocaleClass or NoDefaultLocale.
  explicit FakeLocaleInfo(DefaultLocale::Status failure) : _answer{failure, {}} {}

  DefaultLocale Default() const override { return _answer; }

 private:
  DefaultLocale _answer;
};

}  // namespace engine
