// Servers that fail the app's client: one that stalls past the client's time-out, one that
// closes the connection in the middle of the body, one that sends 50 MB, and a host name that
// does not resolve. Each goes through the featured-link fetch (KidsUrl::GetKidsUrl) against a
// loopback HTTPS server, and ends in the completion the code documents, in bounded time, with
// nothing left running: no transfer on the network thread, no server handler still sending,
// the network thread joined at the end. A body over a request's own size limit (the event
// client's 1 MiB, or one set on a request) is refused early, however much the server has left
// to send.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/NetworkThread.h"
#include "engine/net/WebRequest.h"
#include "services/EventServerFixture.h"
#include "services/KidsUrl.h"

namespace {

using engine::NetworkThread;
using Nevo::KidsUrl;
using Nevo::KidsUrlJson;
using testing::MatchesRegex;
using testing_support::HttpsServer;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t kFloodBytes = 50'000'000;
constexpr auto kSettleLimit = 5s;  // for the server side to finish after the client is done

// Counts the server's responses still being produced; a response's guard goes away with it.
class ResponsesInFlight {
 public:
  std::shared_ptr<void> Guard() {
    ++*_count;
    return std::shared_ptr<void>(nullptr, [count = _count](void*) { --*count; });
  }
  bool SettleWithin(std::chrono::milliseconds limit) const {
    auto deadline = Clock::now() + limit;
    while (*_count > 0 && Clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    return *_count == 0;
  }

 private:
  std::shared_ptr<std::atomic<int>> _count = std::make_shared<std::atomic<int>>(0);
};

// `total` bytes of 'x' without a declared length; stops when the client has gone.
HttpsServer::Handler Flood(size_t total, ResponsesInFlight& inFlight) {
  return [total, &inFlight](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [total, guard = inFlight.Guard()](size_t offset,
                                                                                           httplib::DataSink& sink) {
      if (offset >= total) {
        sink.done();
        return true;
      }
      std::string part(std::min<size_t>(1 << 20, total - offset), 'x');
      return sink.write(part.data(), part.size());
    });
  };
}

// Declares `declared` bytes, sends `sent` of them and drops the connection.
HttpsServer::Handler Truncated(size_t declared, size_t sent, ResponsesInFlight& inFlight) {
  return [declared, sent, &inFlight](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(declared, "application/json",
                             [sent, guard = inFlight.Guard()](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= sent) {
                                 return false;  // ends the connection with the body unfinished
                               }
                               std::string part(sent - offset, 'x');
                               return sink.write(part.data(), part.size());
                             });
  };
}

class NetworkFaultTest : public services_test::EventServerTest {
 protected:
  struct Outcome {
    std::vector<std::pair<std::optional<KidsUrlJson>, std::optional<std::string>>> calls;
    Clock::duration took{};
  };

  // Fetches the featured link and runs frames until the routine ends.
  Outcome FetchFeaturedLink() {
    services_test::CompletionCalls<KidsUrlJson> completions;
    auto started = Clock::now();
    RunToEnd(KidsUrl::GetKidsUrl(completions.Callback()));
    return {completions.calls, Clock::now() - started};
  }

  // What must hold after every fault: nothing of the request is left on either side.
  void ExpectNothingLeft(const ResponsesInFlight& inFlight) {
    EXPECT_EQ(NetworkThread::TransferCount(), 0u) << "a transfer outlived its request";
    EXPECT_TRUE(inFlight.SettleWithin(kSettleLimit)) << "the server is still sending";
  }

  static std::string Seconds(Clock::duration took) {
    return std::to_string(std::chrono::duration<double>(took).count()) + " s";
  }

  ResponsesInFlight inFlight;
};

TEST_F(NetworkFaultTest, AServerSlowerThanTheTimeOutEndsTheFetchAtTheTimeOut) {
  RecordProperty("tried", "answer held back 20 s, http_timeout 1 s");
  ASSERT_TRUE(engine::Config::Global().Set("http_timeout", 1.0).ok());
  net_test::Latch latch;
  server.On("GET", "/Kids/KidsUrl.json", [&](const httplib::Request&, httplib::Response& res) {
    auto guard = inFlight.Guard();
    latch.Wait(20s);  // far longer than the client waits
    res.set_content("{\"URL2\":\"too late\"}", "application/json");
  });
  Outcome outcome = FetchFeaturedLink();
  latch.Release();
  ASSERT_EQ(outcome.calls.size(), 1u);
  EXPECT_FALSE(outcome.calls[0].first);
  EXPECT_THAT(outcome.calls[0].second.value_or(""),
              MatchesRegex("\\[#error\\] request status code: 0, data: ======= response: , error: "
                           "Operation timed out after [0-9]+ milliseconds.* ======="));
  RecordProperty("ended_after_ms", int(std::chrono::duration_cast<std::chrono::milliseconds>(outcome.took).count()));
  EXPECT_GE(outcome.took, 900ms) << Seconds(outcome.took);
  EXPECT_LT(outcome.took, 4s) << "the request outlived its time-out: " << Seconds(outcome.took);
  ExpectNothingLeft(inFlight);
}

TEST_F(NetworkFaultTest, EveryOtherServerFaultEndsTheFetchWithItsDocumentedCompletion) {
  RecordProperty("tried", "closes mid-body; sends 50 MB past the 1 MiB answer limit; host under .invalid");
  server.On("GET", "/Kids/cut/KidsUrl.json", Truncated(1 << 20, 64 << 10, inFlight));
  server.On("GET", "/Kids/flood/KidsUrl.json", Flood(kFloodBytes, inFlight));
  struct Case {
    std::string name;
    std::string storageHost;
    std::string errorRegex;  // the completion is (none, this error text)
    std::chrono::seconds limit;
  };
  const std::vector<Case> cases = {
      {"closes mid-body", server.url("/Kids/cut/"),
       "\\[#error\\] request status code: 200, data: ======= response: , error: "
       "transfer closed with [0-9]+ bytes remaining to read =======",
       5s},
      // Far over the event-server client's answer limit: cut off once the limit has passed.
      {"sends 50 MB", server.url("/Kids/flood/"),
       "\\[#error\\] request status code: 200, data: ======= response: , error: "
       "response body is larger than the limit of 1048576 bytes =======",
       5s},
      {"name does not resolve", "https://storage.tovikmoor.invalid/Kids/",
       "\\[#error\\] request status code: 0, data: ======= response: , error: "
       "Could not resolve host: storage.tovikmoor.invalid =======",
       15s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetConfig("storage_host", c.storageHost);
    Outcome outcome = FetchFeaturedLink();
    ASSERT_EQ(outcome.calls.size(), 1u);
    EXPECT_FALSE(outcome.calls[0].first);
    EXPECT_THAT(outcome.calls[0].second.value_or(""), MatchesRegex(c.errorRegex));
    EXPECT_LT(outcome.took, c.limit) << Seconds(outcome.took);
    ExpectNothingLeft(inFlight);
  }
}

TEST_F(NetworkFaultTest, FiftyMegabytesOverARequestsBodyLimitAreRefusedEarly) {
  RecordProperty("tried", "50 MB against a 16 MiB limit, chunked and with a declared length");
  constexpr size_t kLimit = 16 << 20;
  server.On("GET", "/flood", Flood(kFloodBytes, inFlight));
  server.On("GET", "/declared", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(kFloodBytes, "application/octet-stream",
                             [guard = inFlight.Guard()](size_t, size_t length, httplib::DataSink& sink) {
                               std::string part(std::min<size_t>(length, 1 << 20), 'd');
                               return sink.write(part.data(), part.size());
                             });
  });
  for (const char* path : {"/flood", "/declared"}) {
    SCOPED_TRACE(path);
    auto request = engine::WebRequest::Get(server.url(path));
    request->SetBodySizeLimit(kLimit);
    auto started = Clock::now();
    request->SendWebRequest();
    ASSERT_TRUE(RunUntil([&] { return request->isDone(); }));
    EXPECT_EQ(request->result(), engine::WebRequestResult::ConnectionError);
    EXPECT_EQ(request->error(), "response body is larger than the limit of " + std::to_string(kLimit) + " bytes");
    EXPECT_EQ(request->text(), "") << "nothing of a refused body is kept";
    EXPECT_LT(Clock::now() - started, 10s);
    ExpectNothingLeft(inFlight);
  }
  NetworkThread::Shutdown();
  EXPECT_FALSE(NetworkThread::IsRunning()) << "the network thread is joined";
}

}  // namespace
