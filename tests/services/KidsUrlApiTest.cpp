// The request layer against a real HTTPS server on 127.0.0.1: what goes on the wire, which
// methods send, the success test, the error text and reading a body as a record.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EventServerFixture.h"
#include "engine/core/Log.h"
#include "services/KidsUrlApi.h"

namespace {

using engine::LogCapture;
using engine::LogEntry;
using engine::LogLevel;
using engine::WebRequest;
using Nevo::KidsUrlApi;
using Nevo::KidsUrlJson;
using Nevo::playCountJson;
using services_test::CompletionCalls;
using services_test::EventServerTest;
using services_test::Header;
using services_test::ServicesTest;
using testing::HasSubstr;
using testing::StartsWith;

// Drives the request layer through real HTTPS exchanges and checks both ends of each one. A test
// scripts an answer by method and path, runs a routine on the manual-clock runtime until it ends,
// then compares the server's recorded requests with what the request object reports. Finish is the
// shared route for judging answers: it hands back the finished request, on which requestSucceeded,
// requestError and requestResponse are then tried. Answers have to be registered before the
// routine starts, and a null from Finish has to be ruled out before the request is used.
class KidsUrlApiTest : public EventServerTest {
 protected:
  // Runs `routine` to its end and returns the request its completion received (null if none).
  std::shared_ptr<WebRequest> Finish(const std::string& path, const std::string& method) {
    // The slot is owned jointly by this function and the completion. If RunToEnd gives up after
    // its time limit, its assertion leaves only RunToEnd, so Finish still returns, with null,
    // while the routine may yet write to the slot; a captured local would be gone by then.
    auto finished = std::make_shared<std::shared_ptr<WebRequest>>();
    KidsUrlApi::RequestDone done = [finished](const std::shared_ptr<WebRequest>& request) {
      *finished = request;
    };
    // A GET is given no body at all rather than an empty one; only POST gets the small JSON
    // object.
    std::optional<std::string> body;
    if (method == "POST") {
      body = "{}";
    }
    RunToEnd(KidsUrlApi::Request(server.url(path), method, body, done));
    return *finished;
  }
};

TEST_F(KidsUrlApiTest, PostWithoutDoneSendsTheRecordAsUtf8JsonWithBothJsonHeaders) {
  Answer("POST", "/report", 200, "{}");
  playCountJson record;
  record.package = "com.Tovikmooreng.du02";
  record.identify = "\xea\xb8\xb0\xea\xb8\xb0-\xc3\xbc \"q\"";  // "기기-ü "q""
  record.no = -3;

  engine::Routine routine = KidsUrlApi::Post(server.url("/report"), record, nullptr);
  record.identify = "changed after the call";  // the body was written at the call
  RunToEnd(std::move(routine));

  auto received = server.Requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  // The whole text is compared, so member order counts too. The record's os, season and ret were
  // never set, yet they are sent as empty strings instead of being left out.
  EXPECT_EQ(received[0].body,
            "{\"package\":\"com.Tovikmooreng.du02\","
            "\"identify\":\"\xea\xb8\xb0\xea\xb8\xb0-\xc3\xbc \\\"q\\\"\","
            "\"os\":\"\",\"season\":\"\",\"no\":-3,\"ret\":\"\"}");
  // Header returns a single match, so it would hide a Content-Type that was sent twice; the count
  // is what rules that out.
  EXPECT_EQ(received[0].headers.count("Content-Type"), 1u);
  EXPECT_EQ(Header(received[0], "Content-Type"), "application/json");
  EXPECT_EQ(Header(received[0], "Accept"), "application/json");
}

TEST_F(KidsUrlApiTest, GetSendsNoBodyNorJsonHeadersAndHandsTheFinishedRequestToDone) {
  Answer("GET", "/Kids/file.json", 200, "{\"URL\":\"u\"}");
  int calls = 0;
  std::string bodySeen;
  // Capturing locals by reference works here because RunToEnd waits for the routine to end before
  // the function goes on.
  KidsUrlApi::RequestDone done = [&](const std::shared_ptr<WebRequest>& request) {
    ++calls;
    bodySeen = std::string(request->text());
  };
  RunToEnd(KidsUrlApi::Get(server.url("/Kids/file.json"), done));

  EXPECT_EQ(calls, 1);
  EXPECT_EQ(bodySeen, "{\"URL\":\"u\"}");
  auto received = server.Requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].body, "");
  EXPECT_FALSE(Header(received[0], "Content-Type").has_value());
  // This also holds when the header is absent, so the client may send an Accept value of its own
  // as long as it is not the JSON one.
  EXPECT_NE(Header(received[0], "Accept"), "application/json");
}

TEST_F(KidsUrlApiTest, MakingARequestSendsNothingUntilItIsStarted) {
  Answer("GET", "/later", 200, "{}");
  engine::Routine routine = KidsUrlApi::Get(server.url("/later"), nullptr);
  auto arrived = [&] { return !server.Requests().empty(); };
  // False means the 150 ms ran out with nothing recorded. Frames keep running meanwhile, so a
  // request sent at the call to Get would have had time to arrive. The count of one at the end
  // then shows that starting the routine sends it exactly once.
  EXPECT_FALSE(net_test::RunUntil(runtime, arrived, std::chrono::milliseconds(150)));
  RunToEnd(std::move(routine));
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(KidsUrlApiTest, OnlyExactGetAndPostSendAnythingOrCallDone) {
  Answer("GET", "/x", 200, "{}");
  Answer("POST", "/x", 200, "{}");
  int doneCalls = 0;
  KidsUrlApi::RequestDone done = [&](const std::shared_ptr<WebRequest>&) { ++doneCalls; };
  // The server answers both GET and POST on this path, so a comparison that ignored case would get
  // a real answer and raise doneCalls. The other names show that an unknown or empty method is
  // dropped quietly, without a failed request being reported.
  for (std::string method : {"get", "post", "Get", "PUT", "HEAD", ""}) {
    SCOPED_TRACE("method \"" + method + "\"");
    engine::RoutineHandle handle = Start(KidsUrlApi::Request(server.url("/x"), method, "{}", done));
    EXPECT_FALSE(handle.running()) << "ends in its first step";
  }
  // A few more frames give a completion that was merely postponed the chance to show up before the
  // count is checked.
  runtime.StepFrames(3);
  EXPECT_EQ(doneCalls, 0);

  // A request sent after them is the only one the server ever sees.
  RunToEnd(KidsUrlApi::Request(server.url("/x"), "GET", std::nullopt, done));
  EXPECT_EQ(doneCalls, 1);
  auto received = server.Requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
}

TEST_F(KidsUrlApiTest, OnlyAComplete200SucceedsAndEveryFailureHasTheErrorText) {
  struct Case {
    int status;
    std::string body;
    bool succeeded;
    std::string errorText;
  };
  // The error part is filled only for 404 and 500. For 201, 204 and 302 it is empty, which leaves
  // two spaces before the closing marks, so an empty client error does not mean success: the
  // status must be 200 as well. The 200 row shows that requestError formats its text without
  // checking whether the request failed.
  const std::vector<Case> cases = {
      {200, "{\"ok\":1}", true,
       "[#error] request status code: 200, data: ======= response: {\"ok\":1}, error:  ======="},
      {201, "made", false,
       "[#error] request status code: 201, data: ======= response: made, error:  ======="},
      {204, "", false,
       "[#error] request status code: 204, data: ======= response: , error:  ======="},
      {302, "elsewhere", false,
       "[#error] request status code: 302, data: ======= response: elsewhere, error:  ======="},
      {404, "no such report", false,
       "[#error] request status code: 404, data: ======= response: no such report, error: HTTP/1.1 "
       "404 Not Found ======="},
      {500, "{\"error\":\"db down\"}", false,
       "[#error] request status code: 500, data: ======= response: {\"error\":\"db down\"}, error: "
       "HTTP/1.1 500 Internal Server Error ======="},
  };
  for (const Case& c : cases) {
    for (const std::string method : {"GET", "POST"}) {
      SCOPED_TRACE(method + " answered " + std::to_string(c.status));
      const std::string path = "/status/" + std::to_string(c.status);
      Answer(method, path, c.status, c.body);
      auto request = Finish(path, method);
      ASSERT_NE(request, nullptr);
      EXPECT_EQ(KidsUrlApi::requestSucceeded(*request), c.succeeded);
      EXPECT_EQ(KidsUrlApi::requestError(*request), c.errorText);
    }
  }
}

TEST_F(KidsUrlApiTest, A200WhoseBodyIsCutOffIsAFailure) {
  server.On("GET", "/cut", testing_support::HttpsServer::TruncatedBody(1000, 400));
  auto request = Finish("/cut", "GET");
  ASSERT_NE(request, nullptr);
  // The status line arrived before the body broke off, so the code still reads 200. Success
  // therefore has to depend on the client's error as well as on the status.
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_FALSE(KidsUrlApi::requestSucceeded(*request));
  EXPECT_FALSE(request->error().empty());
  // Only the start and the end of the text are pinned, the end through the request's own error, so
  // the test does not depend on how much of the body is shown.
  EXPECT_THAT(KidsUrlApi::requestError(*request),
              StartsWith("[#error] request status code: 200, data: ======= response: "));
  EXPECT_THAT(KidsUrlApi::requestError(*request),
              HasSubstr(", error: " + request->error() + " ======="));
}

TEST_F(KidsUrlApiTest, AnAnswerLongerThanTheLimitFailsAndOneAtTheLimitIsRead) {
  // The limit is written out as a number here while the loop uses kMaxAnswerBytes, so changing the
  // constant means changing this text too.
  const std::string tooLong = "[#error] request status code: 200, data: ======= response: , error: "
                              "response body is larger than the limit of 1048576 bytes =======";
  for (const std::string method : {"GET", "POST"}) {
    for (size_t bytes : {KidsUrlApi::kMaxAnswerBytes, KidsUrlApi::kMaxAnswerBytes + 1}) {
      SCOPED_TRACE(method + " answered " + std::to_string(bytes) + " bytes");
      const std::string path = "/answer/" + std::to_string(bytes);
      Answer(method, path, 200, std::string(bytes, 'a'));
      auto request = Finish(path, method);
      ASSERT_NE(request, nullptr);
      // The limit is inclusive: 1048576 bytes are read in full, and 1048577 fail.
      const bool withinLimit = bytes <= KidsUrlApi::kMaxAnswerBytes;
      EXPECT_EQ(KidsUrlApi::requestSucceeded(*request), withinLimit);
      // An answer over the limit leaves no text at all, not its first 1048576 bytes.
      EXPECT_EQ(request->text().size(), withinLimit ? bytes : 0u);
      if (!withinLimit) {
        EXPECT_EQ(KidsUrlApi::requestError(*request), tooLong);
      }
    }
  }
}

// GoogleTest wants one fixture class per suite, so tests without a server need a class of their
// own.
class KidsUrlApiNoServerTest : public ServicesTest {};

TEST_F(KidsUrlApiNoServerTest, NoResponseAtAllGivesAnEmptyResponsePartAndTheClientsErrorText) {
  // The port is kept in a variable because the client's error has to name the very port that was
  // tried.
  const int port = net_test::UnusedPort();
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/sendappid";
  auto finished = std::make_shared<std::shared_ptr<WebRequest>>();
  KidsUrlApi::RequestDone done = [finished](const std::shared_ptr<WebRequest>& request) {
    *finished = request;
  };
  RunToEnd(KidsUrlApi::Request(url, "POST", "{}", done));

  const std::shared_ptr<WebRequest>& request = *finished;
  ASSERT_NE(request, nullptr) << "done runs for a failed request too";
  EXPECT_FALSE(KidsUrlApi::requestSucceeded(*request));
  EXPECT_THAT(request->error(),
              HasSubstr("Failed to connect to 127.0.0.1 port " + std::to_string(port)));
  EXPECT_EQ(KidsUrlApi::requestError(*request),
            "[#error] request status code: 0, data: ======= response: , error: " +
                request->error() + " =======");
}

TEST_F(KidsUrlApiTest, RequestResponseReadsTheRecordOrLogsWhyNot) {
  struct Case {
    std::string body;
    std::optional<std::string> url2;  // expected URL2 when a record comes back
    bool record;
    std::string logged;  // info line; empty: nothing logged
  };
  // A member of the wrong type rejects the whole record. The other messages are taken from
  // FromJson itself, so they follow the parser's wording; the check after the loop makes sure one
  // of them really is a parse error.
  const std::vector<Case> cases = {
      {"{\"URL2\":\"https://featured.example/\"}", "https://featured.example/", true, ""},
      {"{\"URL2\":5}", std::nullopt, false,
       "type must be string, but is number 5 (member \"URL2\")"},
      {"[\"URL2\"]", std::nullopt, false, engine::FromJson<KidsUrlJson>("[\"URL2\"]").error()},
      {"<html>busy</html>", std::nullopt, false,
       engine::FromJson<KidsUrlJson>("<html>busy</html>").error()},
      {"", std::nullopt, false, engine::FromJson<KidsUrlJson>("").error()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Answer("GET", "/body", 200, c.body);
    auto request = Finish("/body", "GET");
    ASSERT_NE(request, nullptr);
    // Capturing starts after the request has finished, so the entries come from requestResponse
    // alone.
    LogCapture log;
    std::optional<KidsUrlJson> record = KidsUrlApi::requestResponse<KidsUrlJson>(*request);
    EXPECT_EQ(record.has_value(), c.record);
    if (record) {
      EXPECT_EQ(record->URL2, c.url2);
      EXPECT_FALSE(record->URL.has_value());
    }
    std::vector<LogEntry> expected;
    if (!c.logged.empty()) {
      expected.push_back({LogLevel::Info, c.logged});
    }
    EXPECT_EQ(log.Entries(), expected);
  }
  EXPECT_THAT(engine::FromJson<KidsUrlJson>("<html>busy</html>").error(), HasSubstr("parse error"));
}

TEST(KidsUrlApiWrapTest, WrapCallbackKeepsAGivenCompletionAndReplacesNoneWithOneThatDoesNothing) {
  auto quiet = KidsUrlApi::wrapCallback(KidsUrlApi::DoneCallback<KidsUrlJson>{});
  ASSERT_TRUE(static_cast<bool>(quiet));
  KidsUrlJson record;
  record.URL2 = "x";
  EXPECT_NO_THROW(quiet(record, std::string("error")));
  EXPECT_NO_THROW(quiet(std::nullopt, std::nullopt));
  // Another signature shows that the wrapper is not tied to the record-and-error form.
  auto other = KidsUrlApi::wrapCallback(std::function<void(int, const char*)>{});
  EXPECT_NO_THROW(other(7, nullptr));

  // The callback points back at this object, so it has to outlive the wrapped copy.
  CompletionCalls<playCountJson> given;
  auto kept = KidsUrlApi::wrapCallback(given.Callback());
  kept(std::nullopt, std::string("failed"));
  ASSERT_EQ(given.calls.size(), 1u);
  EXPECT_EQ(given.calls[0].second, "failed");
}

}  // namespace
