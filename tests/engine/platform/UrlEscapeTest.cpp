// URL escaping of query values: which bytes stay, what a space becomes, how UTF-8 is written.
#include <gtest/gtest.h>

#include "engine/platform/UrlEscape.h"

using engine::EscapeURL;

TEST(UrlEscape, KeepsLettersDigitsAndFourMarksAndEscapesEveryOtherByte) {
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"", ""},
      {"AZaz09", "AZaz09"},
      {"-_.~", "-_.~"},
      {"hello world", "hello+world"},
      {"a+b", "a%2Bb"},  // a literal plus must not read back as a space
      {"!*'();:@&=$,/?#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%24%2C%2F%3F%23%5B%5D"},
      {"%", "%25"},
      {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"\t\n\x7f", "%09%0A%7F"},
      {"한글", "%ED%95%9C%EA%B8%80"},
      {"caf\xc3\xa9 ok", "caf%C3%A9+ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeURL(c.text), c.escaped) << c.text;
  }
}

TEST(UrlEscape, EscapesEmbeddedNulBytes) {
  EXPECT_EQ(EscapeURL(std::string_view("a\0b", 3)), "a%00b");
}
