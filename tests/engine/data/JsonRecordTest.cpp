/*
 * Tests turning plain structs into JSON and back through a macro that lists their fields. The
 * sample structs come first, each with its macro line in the same namespace, and the tests then
 * write them with ToJson, read them with FromJson or do both in a round trip. Writing has a form
 * for unset fields and for broken UTF-8, while reading gives a result that holds either the record
 * or an error message.
 */
#include "engine/data/JsonRecord.h"

#include <gtest/gtest.h>

#include <climits>

namespace records {

struct SendNationJson {
  std::optional<std::string> os, category, appId, nationCode;
};
// The order of the names here is the order of the members in the output.
ENGINE_JSON_RECORD(SendNationJson, os, category, appId, nationCode)

struct PlayCountJson {
  std::optional<std::string> package, identify, os, season;
  // Not optional, so a missing member leaves it at 0 and cannot be told from one that was sent as
  // 0.
  int32_t no;
  std::optional<std::string> ret;
};
ENGINE_JSON_RECORD(PlayCountJson, package, identify, os, season, no, ret)

struct Counted {
  std::optional<int32_t> count;
  std::optional<std::string> zulu, alpha;  // listed out of alphabetical order on purpose
};
ENGINE_JSON_RECORD(Counted, zulu, count, alpha)

struct NotARecord {
  std::optional<std::string> text;
};

}  // namespace records

namespace {

using records::Counted;
using records::PlayCountJson;
using records::SendNationJson;

static_assert(engine::JsonRecordType<SendNationJson>);
// NotARecord has the same kind of field but no macro line, so it is the macro and not the shape of
// a struct that makes a record.
static_assert(!engine::JsonRecordType<records::NotARecord>);

TEST(JsonRecord, WritesFieldsCompactlyInListedOrder) {
  SendNationJson nation{"A", "3", "2", "KR"};
  EXPECT_EQ(engine::ToJson(nation), R"({"os":"A","category":"3","appId":"2","nationCode":"KR"})");

  Counted counted{5, "z", "a"};
  EXPECT_EQ(engine::ToJson(counted), R"({"zulu":"z","count":5,"alpha":"a"})");
}

TEST(JsonRecord, UnsetFieldsAreWrittenAsEmptyTextAndZero) {
  // An unset field and one set to empty text or 0 give the same output, so the difference is lost
  // in writing.
  EXPECT_EQ(engine::ToJson(SendNationJson{}), R"({"os":"","category":"","appId":"","nationCode":""})");
  EXPECT_EQ(engine::ToJson(Counted{}), R"({"zulu":"","count":0,"alpha":""})");

  // The braces set no to 0; a plain declaration would leave it indeterminate.
  PlayCountJson play{};
  play.os = "A";
  play.no = -7;
  EXPECT_EQ(engine::ToJson(play),
            R"({"package":"","identify":"","os":"A","season":"","no":-7,"ret":""})");
}

TEST(JsonRecord, TextRoundTripsAsUtf8BytesWithEscapesWhereJsonNeedsThem) {
  SendNationJson nation;
  nation.os = "토빅 Grüße 😀";
  nation.category = "quote \" backslash \\ newline \n tab \t bell \x07";
  std::string json = engine::ToJson(nation);
  EXPECT_NE(json.find("토빅 Grüße 😀"), std::string::npos) << json;  // raw bytes, no \u escapes
  EXPECT_NE(json.find(R"(\")"), std::string::npos);
  EXPECT_NE(json.find(R"(\u0007)"), std::string::npos);

  auto back = engine::FromJson<SendNationJson>(json);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back.value().os, nation.os);
  EXPECT_EQ(back.value().category, nation.category);
}

TEST(JsonRecord, InvalidUtf8IsReplacedSoTheOutputStaysValidJson) {
  SendNationJson nation;
  // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
  // the escape before it.
  nation.os = "a\xFF" "b\xC3";  // a stray byte and a truncated sequence
  std::string json;
  ASSERT_NO_THROW(json = engine::ToJson(nation));
  auto back = engine::FromJson<SendNationJson>(json);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back.value().os, "a\uFFFD" "b\uFFFD");
}

TEST(JsonRecord, ReadIgnoresUnknownMembersAndLeavesMissingOrNullOnesUnset) {
  // The zulu inside nested must not be picked up, as only top-level members count; the one at the
  // top level is null, which reads the same as a missing member.
  auto url = engine::FromJson<Counted>(
      R"({"alpha":"x","extra":1,"nested":{"zulu":"no"},"list":[1,2],"zulu":null})");
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url.value().alpha, "x");
  EXPECT_FALSE(url.value().zulu.has_value());
  EXPECT_FALSE(url.value().count.has_value());

  auto play = engine::FromJson<PlayCountJson>(R"({"ret":"ok"})");
  ASSERT_TRUE(play.ok()) << play.error();
  EXPECT_EQ(play.value().no, 0);
  EXPECT_EQ(play.value().ret, "ok");
  EXPECT_FALSE(play.value().package.has_value());

  auto empty = engine::FromJson<SendNationJson>(" { } ");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_FALSE(empty.value().os.has_value());
}

TEST(JsonRecord, ReadsIntegersAcrossTheWholeInt32Range) {
  auto low = engine::FromJson<PlayCountJson>(R"({"no":-2147483648})");
  auto high = engine::FromJson<Counted>(R"({"count":2147483647})");
  ASSERT_TRUE(low.ok()) << low.error();
  ASSERT_TRUE(high.ok()) << high.error();
  EXPECT_EQ(low.value().no, INT32_MIN);
  EXPECT_EQ(high.value().count, INT32_MAX);

  // The lowest value also has to survive being written and read again.
  PlayCountJson play{};
  play.no = INT32_MIN;
  EXPECT_EQ(engine::FromJson<PlayCountJson>(engine::ToJson(play)).value().no, INT32_MIN);
}

struct BadBody {
  const char* body;
  const char* message;  // exact, or the start of the parser's own message when `prefixOnly`
  bool prefixOnly = false;
};

TEST(JsonRecord, BadBodiesGiveAnErrorResult) {
  // Each body is read as PlayCountJson, so os takes text and no takes a 32-bit integer. 2147483648
  // and -2147483649 are one step outside that range, and 1e999 is too large for a double, which
  // the parser itself refuses.
  const BadBody cases[] = {
      {"", "[json.exception.parse_error.101]", true},
      {"not json", "[json.exception.parse_error.101]", true},
      {R"({"os":"A")", "[json.exception.parse_error.101]", true},
      {R"({"os":"A"} trailing)", "[json.exception.parse_error.101]", true},
      {"{\"os\":\"\xFF\"}", "[json.exception.parse_error.101]", true},  // ill-formed UTF-8
      {"1e999", "[json.exception.out_of_range.406]", true},
      {"[1,2]", "type must be object, but is array"},
      {R"("text")", "type must be object, but is string"},
      {"null", "type must be object, but is null"},
      {R"({"os":5})", R"(type must be string, but is number 5 (member "os"))"},
      {R"({"os":["A"]})", R"(type must be string, but is array (member "os"))"},
      {R"({"no":"7"})", R"(type must be integer, but is string (member "no"))"},
      {R"({"no":true})", R"(type must be integer, but is boolean (member "no"))"},
      {R"({"no":3.5})", R"(type must be integer, but is number 3.5 (member "no"))"},
      {R"({"no":2147483648})", R"(value 2147483648 is out of range for a 32-bit integer (member "no"))"},
      {R"({"no":-2147483649})", R"(value -2147483649 is out of range for a 32-bit integer (member "no"))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto result = engine::FromJson<PlayCountJson>(c.body);
    ASSERT_FALSE(result.ok());
    // The rest of a parser message is the library's own wording, so only its start is fixed here;
    // the other messages must match to the letter.
    if (c.prefixOnly) {
      EXPECT_EQ(result.error().rfind(c.message, 0), 0u) << result.error();
    } else {
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

}  // namespace
