// The event-server operations end to end against a real HTTPS server on 127.0.0.1: each
// request on the wire, the log lines, the outcomes handed to the caller, the static records,
// and the reachability check over fake interface lists.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EventServerFixture.h"
#include "engine/core/Log.h"
#include "services/KidsUrl.h"
#include "support/TempDir.h"

namespace {

using engine::LogCapture;
using engine::LogEntry;
using engine::LogLevel;
using Nevo::KidsUrl;
using Nevo::KidsUrlApi;
using Nevo::KidsUrlJson;
using Nevo::playCountJson;
using services_test::CompletionCalls;
using services_test::EventServerTest;
using services_test::Header;
using services_test::ServicesTest;
using testing::HasSubstr;
using testing::StartsWith;

// Runs the event-server operations as a caller would and checks what each leaves behind: the
// recorded request, the log lines, the completion calls and the static records in KidsUrlApi. Most
// tests walk a table, scripting the answer, opening a LogCapture, running the operation to its end
// and comparing exact log entries built with this helper. The capture has to be open before the
// operation is called, because lines can be written while the routine is being made, before it
// starts. The static records outlive a single operation, so a test that reads them sees the values
// of the latest call.
std::vector<LogEntry> Infos(const std::vector<std::string>& texts) {
  std::vector<LogEntry> entries;
  for (const std::string& text : texts) {
    entries.push_back({LogLevel::Info, text});
  }
  return entries;
}

// The entries from `first` on.
std::vector<LogEntry> From(const std::vector<LogEntry>& entries, size_t first) {
  // The clamp keeps the range valid when fewer lines were logged than expected: with one entry and
  // a start of 2 the result is empty, and the comparison fails with a readable message.
  return {entries.begin() + std::ptrdiff_t(std::min(first, entries.size())), entries.end()};
}

class KidsUrlTest : public EventServerTest {
 protected:
  // Giving every report path the same answer lets a table vary the operation without also naming
  // its path.
  void AnswerAllReports(int status, const std::string& body) {
    for (const char* path :
         {"/sendnationcode", "/sendappid", "/sendadmob", "/_playCount/playCount"}) {
      Answer("POST", path, status, body);
    }
  }
};

TEST_F(KidsUrlTest, EachOperationSendsItsRecordToItsEndpointAndLogsItsLines) {
  struct Case {
    std::string name;
    // The operation is stored as a function and called inside the loop, since making the routine
    // already writes log lines and the body; a routine made in the table would log before the
    // capture opens.
    std::function<engine::Routine()> operation;
    std::string method;
    std::string path;
    std::string body;
    std::vector<std::string> logged;  // info lines, in order, outcome included
  };
  // The log lists are complete, so what is missing matters too: a successful PlayCount logs no
  // status, and GetKidsUrl logs nothing. PlayCount takes no os argument, yet its body carries "A".
  const std::vector<Case> cases = {
      {"SendNationCode",
       [] { return KidsUrl::SendNationCode("A", "3", "2", "KR"); },
       "POST",
       "/sendnationcode",
       "{\"os\":\"A\",\"category\":\"3\",\"appId\":\"2\",\"nationCode\":\"KR\"}",
       {"sendnatiooncode.appId2",
        "EVENT_SERVER + SENDNATIONCODE : " + server.url("/sendnationcode"), "200"}},
      {"SendAppId",
       [] { return KidsUrl::SendAppId("A", "3", "2"); },
       "POST",
       "/sendappid",
       "{\"os\":\"A\",\"category\":\"3\",\"appId\":\"2\"}",
       {"sendappid.appId2", "EVENT_SERVER + SENDAPPID" + server.url("/sendappid"), "200"}},
      {"SendAdMob",
       [] { return KidsUrl::SendAdMob("A", "3", "2"); },
       "POST",
       "/sendadmob",
       "{\"os\":\"A\",\"category\":\"3\",\"appId\":\"2\"}",
       {"sendadmob.appId2", "200"}},
      {"PlayCount",
       [] { return KidsUrl::PlayCount("com.Tovikmooreng.du02", "a1b2c3", "2", 7, nullptr); },
       "POST",
       "/_playCount/playCount",
       "{\"package\":\"com.Tovikmooreng.du02\",\"identify\":\"a1b2c3\",\"os\":\"A\",\"season\":"
       "\"2\","
       "\"no\":7,\"ret\":\"\"}",
       {"EVENT_SERVER _playCount/playCount : " + server.url("/_playCount/playCount")}},
      {"GetKidsUrl",
       [] { return KidsUrl::GetKidsUrl(nullptr); },
       "GET",
       "/Kids/KidsUrl.json",
       "",
       {}},
  };
  AnswerAllReports(200, "{}");
  Answer("GET", "/Kids/KidsUrl.json", 200, "{}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server keeps its recorded requests across the loop, so each case is measured against the
    // count before it: exactly one more, and that one is the last.
    const size_t before = server.Requests().size();
    LogCapture log;
    RunToEnd(c.operation());

    auto received = server.Requests();
    ASSERT_EQ(received.size(), before + 1);
    const auto& request = received.back();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.body, c.body);
    if (c.method == "POST") {
      EXPECT_EQ(request.headers.count("Content-Type"), 1u);
      EXPECT_EQ(Header(request, "Content-Type"), "application/json");
      EXPECT_EQ(Header(request, "Accept"), "application/json");
    } else {
      EXPECT_FALSE(Header(request, "Content-Type").has_value());
    }
    EXPECT_EQ(log.Entries(), Infos(c.logged));
  }
}

TEST_F(KidsUrlTest, ReportsLogOnlyTheirOutcome) {
  struct Case {
    std::string name;
    std::function<engine::Routine()> operation;
    // This many entries are skipped before comparing. For the ad report answered with 404 the log
    // is "sendadmob.appId2" and then the error text; skipping 1 leaves just the outcome, and an
    // extra line after it would fail the case.
    size_t linesBefore;  // lines each report writes before sending
    int status;
    std::string body;
    std::string outcome;
  };
  const auto nation = [] { return KidsUrl::SendNationCode("A", "3", "2", "DE"); };
  const auto appStart = [] { return KidsUrl::SendAppId("A", "3", "2"); };
  const auto adShown = [] { return KidsUrl::SendAdMob("A", "3", "2"); };
  // The nation code report logs the bare status whatever it is, while the other two log it only
  // for 200 and write the full error text otherwise, 201 included.
  const std::vector<Case> cases = {
      {"nation code 200", nation, 2, 200, "{}", "200"},
      {"nation code 404", nation, 2, 404, "not here", "404"},
      {"nation code 500", nation, 2, 500, "broken", "500"},
      {"app start 200", appStart, 2, 200, "{}", "200"},
      {"app start 500", appStart, 2, 500, "database is down",
       "[#error] request status code: 500, data: ======= response: database is down, error: "
       "HTTP/1.1 500 Internal Server Error ======="},
      {"app start 201", appStart, 2, 201, "{}",
       "[#error] request status code: 201, data: ======= response: {}, error:  ======="},
      {"ad shown 200", adShown, 1, 200, "{}", "200"},
      {"ad shown 404", adShown, 1, 404, "",
       "[#error] request status code: 404, data: ======= response: , error: HTTP/1.1 404 Not Found "
       "======="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerAllReports(c.status, c.body);
    LogCapture log;
    RunToEnd(c.operation());
    EXPECT_EQ(From(log.Entries(), c.linesBefore), Infos({c.outcome}));
  }
}

class KidsUrlNoServerTest : public ServicesTest {};

TEST_F(KidsUrlNoServerTest, AReportThatReachesNoServerLogsAndIsLost) {
  // This fixture defines the keys but sets no server address, so the test has to supply one before
  // the operation builds its URL.
  SetConfig("event_server", NobodyListening());
  LogCapture log;
  RunToEnd(KidsUrl::SendNationCode("A", "3", "2", "KR"));
  RunToEnd(KidsUrl::SendAppId("A", "3", "2"));
  auto texts = log.Texts();
  // Each report writes two lines before sending and one outcome, so the outcomes sit at indexes 2
  // and 5.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[2], "0");  // no response: the client reports status 0
  EXPECT_THAT(texts[5],
              StartsWith("[#error] request status code: 0, data: ======= response: , error: "));
  EXPECT_THAT(texts[5], HasSubstr("Failed to connect to 127.0.0.1"));
}

TEST_F(KidsUrlTest, PlayCountHandsTheAnswerOrTheFailureToItsCompletionOnce) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    bool record;
    std::optional<std::string> error;
    std::vector<std::string> after;   // info lines after the completion's own "completion" line
    std::vector<std::string> before;  // info lines logged after sending and before the completion
  };
  const std::string notJson = "<html>try later</html>";
  // Failures come in two forms. A bad status or failed transfer gives the completion an error
  // text, and the status is logged after it. A 200 that cannot be parsed gives neither record nor
  // error, and the parser's message is logged before it. So a caller cannot take a missing error
  // to mean that there is a record.
  const std::vector<Case> cases = {
      {"answered",
       200,
       "{\"package\":\"com.Tovikmooreng.du02\",\"no\":4,\"ret\":\"counted\",\"total\":12}",
       true,
       std::nullopt,
       {},
       {}},
      {"server error",
       500,
       "overloaded",
       false,
       "[#error] request status code: 500, data: ======= response: overloaded, error: HTTP/1.1 500 "
       "Internal Server Error =======",
       {"500"},
       {}},
      {"created is no success",
       201,
       "{\"ret\":\"x\"}",
       false,
       "[#error] request status code: 201, data: ======= response: {\"ret\":\"x\"}, error:  "
       "=======",
       {"201"},
       {}},
      {"no content is no success",
       204,
       "",
       false,
       "[#error] request status code: 204, data: ======= response: , error:  =======",
       {"204"},
       {}},
      {"answer is not JSON",
       200,
       notJson,
       false,
       std::nullopt,
       {},
       {engine::FromJson<playCountJson>(notJson).error()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer("POST", "/_playCount/playCount", c.status, c.body);
    CompletionCalls<playCountJson> completion;
    // The marker goes into the same log as the operation's own lines, which makes the order of
    // completion and logging checkable.
    auto recordAndMark = [&completion](std::optional<playCountJson> record,
                                       std::optional<std::string> error) {
      engine::Log::Info("completion");
      // Each Callback() is a new function over the same list, so making one per call still gathers
      // every call in completion.calls.
      completion.Callback()(std::move(record), std::move(error));
    };
    LogCapture log;
    RunToEnd(KidsUrl::PlayCount("com.Tovikmooreng.du02", "a1b2c3", "2", 4, recordAndMark));

    ASSERT_EQ(completion.calls.size(), 1u);
    const auto& [record, error] = completion.calls[0];
    EXPECT_EQ(record.has_value(), c.record);
    if (record) {
      EXPECT_EQ(record->ret, "counted");
      EXPECT_EQ(record->no, 4);
      EXPECT_EQ(record->package, "com.Tovikmooreng.du02");
      // A member missing from the answer stays unset instead of becoming empty text, and the
      // unknown member "total" does no harm.
      EXPECT_FALSE(record->identify.has_value());
    }
    EXPECT_EQ(error, c.error);
    std::vector<std::string> expected = c.before;
    expected.push_back("completion");
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    // Skipping one entry drops the URL line written before sending. For the 500 case "completion"
    // and then "500" remain.
    EXPECT_EQ(From(log.Entries(), 1), Infos(expected));
  }
}

TEST_F(KidsUrlNoServerTest, PlayCountWithNoServerGivesTheErrorTextThenLogsStatusZero) {
  SetConfig("event_server", NobodyListening());
  CompletionCalls<playCountJson> completion;
  LogCapture log;
  RunToEnd(KidsUrl::PlayCount("p", "i", "2", 1, completion.Callback()));
  ASSERT_EQ(completion.calls.size(), 1u);
  EXPECT_FALSE(completion.calls[0].first.has_value());
  ASSERT_TRUE(completion.calls[0].second.has_value());
  EXPECT_THAT(
      *completion.calls[0].second,
      StartsWith(
          "[#error] request status code: 0, data: ======= response: , error: Failed to connect"));
  // The status line comes last here too, with 0 standing for no response.
  EXPECT_EQ(log.Texts().back(), "0");
}

TEST_F(KidsUrlTest, PlayCountBuildsAFreshRecordWithItsOwnOsAndAnUnsetRet) {
  Answer("POST", "/_playCount/playCount", 200, "{}");
  // These leftovers would reach the wire if PlayCount filled in the existing static record without
  // resetting it.
  KidsUrlApi::playCount.ret = "left over";
  KidsUrlApi::playCount.os = "W";
  RunToEnd(KidsUrl::PlayCount("com.Tovikmooreng.du02", "", "2", 14, nullptr));

  EXPECT_EQ(
      server.Requests().back().body,
      "{\"package\":\"com.Tovikmooreng.du02\",\"identify\":\"\",\"os\":\"A\",\"season\":\"2\","
      "\"no\":14,\"ret\":\"\"}");
  // An unset ret and an empty one look the same in the body, both as "", so only the static record
  // can show that ret was really cleared.
  EXPECT_FALSE(KidsUrlApi::playCount.ret.has_value());
  EXPECT_EQ(KidsUrlApi::playCount.os, "A");
  EXPECT_EQ(KidsUrlApi::playCount.no, 14);
}

TEST_F(KidsUrlTest, TwoPlayCountsSharingOneCompletionSendTwoReportsAndAnswerBoth) {
  server.On(
      "POST", "/_playCount/playCount", [](const httplib::Request& req, httplib::Response& res) {
        // The answer echoes the number from the request, so each answer can be matched to its
        // report. A body that cannot be read comes back as -1 and would show up in the list
        // compared at the end.
        auto sent = engine::FromJson<playCountJson>(req.body);
        res.set_content(
            "{\"no\":" + std::to_string(sent.ok() ? sent.value().no : -1) + ",\"ret\":\"ok\"}",
            "application/json");
      });
  CompletionCalls<playCountJson> completion;
  auto shared = completion.Callback();
  engine::RoutineHandle first = Start(KidsUrl::PlayCount("p", "i", "2", 3, shared));
  engine::RoutineHandle second = Start(KidsUrl::PlayCount("p", "i", "2", 5, shared));
  // Both routines are in flight together, and neither may drop or replace the other's completion.
  ASSERT_TRUE(RunUntil([&] { return !first.running() && !second.running(); }));

  EXPECT_EQ(server.Requests().size(), 2u);
  std::vector<int32_t> answered;
  for (const auto& [record, error] : completion.calls) {
    ASSERT_TRUE(record.has_value());
    EXPECT_FALSE(error.has_value());
    answered.push_back(record->no);
  }
  // The two answers may arrive in either order, so they are sorted before comparing.
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(answered, (std::vector<int32_t>{3, 5}));
}

TEST_F(KidsUrlTest, TwoAppStartsInARowSendTheirOwnRecordsAndTheStaticKeepsTheSecond) {
  Answer("POST", "/sendappid", 200, "{}");
  // Both are made before either starts: each body was written when its operation was called.
  engine::Routine first = KidsUrl::SendAppId("A", "3", "1");
  engine::Routine second = KidsUrl::SendAppId("A", "3", "2");
  engine::RoutineHandle firstHandle = Start(std::move(first));
  engine::RoutineHandle secondHandle = Start(std::move(second));
  ASSERT_TRUE(RunUntil([&] { return !firstHandle.running() && !secondHandle.running(); }));

  std::vector<std::string> bodies;
  for (const auto& request : server.Requests()) {
    bodies.push_back(request.body);
  }
  // Arrival order at the server is not fixed, so the bodies are sorted. Two different appIds show
  // that neither request read the shared static record when it was sent, as it already held "2" by
  // then.
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies,
            (std::vector<std::string>{"{\"os\":\"A\",\"category\":\"3\",\"appId\":\"1\"}",
                                      "{\"os\":\"A\",\"category\":\"3\",\"appId\":\"2\"}"}));
  EXPECT_EQ(KidsUrlApi::sendappid.appId, "2");
  EXPECT_EQ(KidsUrlApi::sendappid.os, "A");
  EXPECT_EQ(KidsUrlApi::sendappid.category, "3");
}

TEST_F(KidsUrlTest, GetKidsUrlReadsTheFeaturedLinkFileOrReportsWhyNot) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    bool record;
    std::optional<std::string> url;
    std::optional<std::string> url2;
    std::optional<std::string> error;
  };
  // A missing URL2 still gives a record, with that member unset. In the row with extra members,
  // the URL2 nested inside "More" must not replace the outer one, and the order of members makes
  // no difference. The unreadable body gives neither record nor error, as with PlayCount.
  const std::vector<Case> cases = {
      {"both links", 200, "{\"URL\":\"https://a.example/\",\"URL2\":\"https://b.example/watch\"}",
       true, "https://a.example/", "https://b.example/watch", std::nullopt},
      {"no URL2", 200, "{\"URL\":\"https://a.example/\"}", true, "https://a.example/", std::nullopt,
       std::nullopt},
      {"extra members", 200,
       "{\"Title\":\"\xed\x86\xa0\xeb\xb9\x85\",\"URL2\":\"https://b.example/\",\"Order\":[1,2],"
       "\"URL\":\"https://a.example/\",\"More\":{\"URL2\":\"no\"}}",
       true, "https://a.example/", "https://b.example/", std::nullopt},
      {"created", 201, "{\"URL2\":\"https://b.example/\"}", false, std::nullopt, std::nullopt,
       "[#error] request status code: 201, data: ======= response: "
       "{\"URL2\":\"https://b.example/\"}, "
       "error:  ======="},
      {"no content", 204, "", false, std::nullopt, std::nullopt,
       "[#error] request status code: 204, data: ======= response: , error:  ======="},
      {"missing", 404, "gone", false, std::nullopt, std::nullopt,
       "[#error] request status code: 404, data: ======= response: gone, error: HTTP/1.1 404 Not "
       "Found "
       "======="},
      {"not JSON", 200, "<html></html>", false, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer("GET", "/Kids/KidsUrl.json", c.status, c.body);
    CompletionCalls<KidsUrlJson> completion;
    LogCapture log;
    RunToEnd(KidsUrl::GetKidsUrl(completion.Callback()));

    ASSERT_EQ(completion.calls.size(), 1u);
    const auto& [record, error] = completion.calls[0];
    ASSERT_EQ(record.has_value(), c.record);
    if (record) {
      EXPECT_EQ(record->URL, c.url);
      EXPECT_EQ(record->URL2, c.url2);
    }
    EXPECT_EQ(error, c.error);
    // Only a body that cannot be read is logged, with the parser's message at info level.
    std::vector<LogEntry> expected;
    // The case is picked by its name, so renaming that row without changing this line would make
    // the test expect an empty log. The failed statuses expect no log line at all, unlike
    // PlayCount, which logs the status.
    if (c.name == "not JSON") {
      expected = Infos({engine::FromJson<KidsUrlJson>(c.body).error()});
    }
    EXPECT_EQ(log.Entries(), expected);
  }
}

TEST_F(KidsUrlNoServerTest, TheBaseUrlsAreReadFromTheConfigurationAtEachUse) {
  // The addresses are never contacted, because the only routine made here is never started.
  SetConfig("event_server", "https://events.example.test/v2/");
  SetConfig("storage_host", "https://cdn.example.test/Kids/");
  SetConfig("test_package", "com.Tovikmooreng.qa");
  EXPECT_EQ(KidsUrlApi::EVENT_SERVER(), "https://events.example.test/v2/");
  EXPECT_EQ(KidsUrlApi::HOST(), "https://cdn.example.test/Kids/");
  EXPECT_EQ(KidsUrlApi::TESTPACKAGE(), "com.Tovikmooreng.qa");
  LogCapture log;
  // Calling the operation is enough to build the URL and log it, which shows that the
  // configuration set just above is read at the call.
  engine::Routine unsent = KidsUrl::SendNationCode("A", "3", "2", "KR");
  EXPECT_TRUE(unsent.valid());
  EXPECT_TRUE(log.Contains(
      LogLevel::Info,
      "EVENT_SERVER + SENDNATIONCODE : https://events.example.test/v2/sendnationcode"));
}

// A fake /sys/class/net with one folder per interface.
void WriteInterface(const std::filesystem::path& root, const std::string& name,
                    const std::string& operstate, const std::string& type,
                    const std::string& uevent = "") {
  auto folder = root / name;
  std::filesystem::create_directories(folder);
  // Each stream is a temporary that closes at the end of its statement, so the contents are on
  // disk before the check reads them.
  std::ofstream(folder / "operstate") << operstate << "\n";
  std::ofstream(folder / "type") << type << "\n";
  // The extra text has to bring its own newline: "DEVTYPE=wlan\n" for wlan0 gives two lines, the
  // second being INTERFACE=wlan0.
  std::ofstream(folder / "uevent") << uevent << "INTERFACE=" << name << "\n";
}

TEST(KidsUrlCheckInternetTest, TrueOverALocalNetworkOrMobileDataFalseOffline) {
  struct Iface {
    std::string name, operstate, type, uevent;
  };
  struct Case {
    std::string name;
    std::vector<Iface> interfaces;
    bool online;
  };
  const Iface loopback{"lo", "unknown", "772", ""};
  // Loopback never counts as a connection, and one usable interface is enough: with wwan0 down and
  // eth0 up the result is true.
  const std::vector<Case> cases = {
      {"no interfaces", {}, false},
      {"loopback only", {loopback}, false},
      {"ethernet down", {loopback, {"eth0", "down", "1", ""}}, false},
      {"wifi up", {loopback, {"wlan0", "up", "1", "DEVTYPE=wlan\n"}}, true},
      {"mobile data up", {loopback, {"wwan0", "up", "1", "DEVTYPE=wwan\n"}}, true},
      {"mobile data down, ethernet up",
       {{"wwan0", "down", "1", ""}, {"eth0", "up", "1", ""}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps the interfaces of one row from leaking into the next.
    testing_support::TempDir root;
    // The root has to exist even for the row without interfaces, so that it tests an empty list; a
    // folder that is missing altogether is tried separately after the loop.
    std::filesystem::create_directories(root.path());
    for (const Iface& iface : c.interfaces) {
      WriteInterface(root.path(), iface.name, iface.operstate, iface.type, iface.uevent);
    }
    EXPECT_EQ(KidsUrl::CheckInternet(root.path()), c.online);
  }
  testing_support::TempDir empty;
  EXPECT_FALSE(KidsUrl::CheckInternet(empty / "missing")) << "an unreadable list means offline";
}

}  // namespace
