// WebRequest against a real HTTPS server on 127.0.0.1, driven by a real runtime on a manual
// clock: every outcome class, what goes on the wire, cancellation and the limits.

#include "engine/net/WebRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"
#include "engine/data/Config.h"
#include "engine/net/NetworkThread.h"
#include "engine/render/Texture.h"
#include "support/HttpsServer.h"
#include "NetTestHelpers.h"

namespace {

using engine::Config;
using engine::LogCapture;
using engine::LogLevel;
using engine::NetworkThread;
using engine::Runtime;
using engine::WebRequest;
using engine::WebRequestResult;
using net_test::Latch;
using net_test::RunUntil;
using testing::HasSubstr;
using testing_support::HttpsServer;
using namespace std::chrono_literals;

// Drives WebRequest from end to end: a test registers handlers on the local server, sends a
// request, steps frames until it is done, and then checks the result, error text, status code and
// body. Set-up makes the server's certificate the configured ca_file, and tear-down stops the
// network thread and resets the global configuration, so settings changed by one test do not reach
// the next. Handlers run outside the test's thread, and a Latch shared with a handler holds a
// response back while the test acts. The last test uses no fixture, because it needs a process
// state without a runtime.
class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { TrustServer(server); }
  void TearDown() override {
    // Closes the client's idle connections, so the server need not wait out their keep-alive.
    NetworkThread::Shutdown();
    // The configuration is global, so this undoes the ca_file and http_timeout values that tests
    // set.
    Config::Global().Reset();
  }

  static void TrustServer(const HttpsServer& trusted) {
    // A failed ASSERT leaves only this helper, but a fatal failure during SetUp also keeps the
    // test body from running.
    ASSERT_TRUE(Config::Global().Set("ca_file", trusted.certFile().string()).ok());
  }

  // Sends `request` and runs frames until it is done.
  void SendAndWait(WebRequest& request) {
    request.SendWebRequest();
    // The ASSERT returns from this helper only. After a request that never finishes, the calling
    // test goes on to its own checks, so the URL is added to the message to show where it began.
    ASSERT_TRUE(RunUntil(runtime, [&] { return request.isDone(); })) << request.url();
  }

  void ServeText(const std::string& path, int status, const std::string& body) {
    // The handler runs after this function has returned, so it keeps its own copies of status and
    // body.
    server.On("GET", path, [status, body](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "text/plain");
      res.set_header("X-Served-By", "test");
    });
  }

  // A GET whose answer ("late") the server holds back until `latch` is released, sent and
  // seen by the server's handler; null, with a failure, when the handler never got it.
  std::shared_ptr<WebRequest> SendHeldBack(Latch& latch) {
    server.On("GET", "/slow", [&latch](const httplib::Request&, httplib::Response& res) {
      // MarkEntered comes before Wait, so the test learns that the request has arrived while the
      // answer is still held.
      latch.MarkEntered();
      latch.Wait();
      res.set_content("late", "text/plain");
    });
    auto request = WebRequest::Get(server.url("/slow"));
    request->SendWebRequest();
    // Once this returns true the transfer is certainly under way. No frame has been run since the
    // send, so the caller acts on a request that has not been completed.
    if (!latch.WaitEntered()) {
      // ASSERT macros work only in functions returning void, hence ADD_FAILURE and a null result
      // for the caller to check.
      ADD_FAILURE() << "the server never received " << request->url();
      return nullptr;
    }
    return request;
  }

  // A fresh GET of `path` is answered: the network thread still serves.
  void ExpectServed(const std::string& path) {
    ServeText(path, 200, "served");
    auto request = WebRequest::Get(server.url(path));
    SendAndWait(*request);
    EXPECT_EQ(request->text(), "served");
  }

  // Number of transfers the network thread still holds, once it settles.
  size_t SettledTransferCount() {
    // The network thread lets go of a transfer in its own time, so the count is polled. After 5 s
    // the loop gives up and the caller sees the remaining count, which fails its check instead of
    // hanging.
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (NetworkThread::TransferCount() > 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    return NetworkThread::TransferCount();
  }

  // Frames run when a test steps them, through RunUntil, StepFrames or Step, so a test can check
  // the state between a send and the next frame.
  Runtime runtime{Runtime::Options{.manualClock = true}};
  HttpsServer server;
};

TEST_F(WebRequestTest, OkResponseDeliversBodyCodeAndHeaders) {
  ServeText("/hello", 200, "hello, world");
  auto request = WebRequest::Get(server.url("/hello"));
  SendAndWait(*request);

  EXPECT_EQ(request->result(), WebRequestResult::Success);
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->text(), "hello, world");
  // "hello, world" is 12 bytes long; data() and text() show the same body.
  EXPECT_EQ(request->data().size(), 12u);
  EXPECT_EQ(request->error(), "");
  // The server sent "X-Served-By", so the lookup must ignore case.
  EXPECT_EQ(request->GetResponseHeader("x-served-by"), "test");
  EXPECT_EQ(request->GetResponseHeader("Content-Type"), "text/plain");
  // A missing header is an empty optional, which keeps it distinct from a header with an empty
  // value.
  EXPECT_FALSE(request->GetResponseHeader("X-Missing").has_value());
}

TEST_F(WebRequestTest, StatusCodesMapToResults) {
  struct Case {
    int status;
    WebRequestResult result;
    std::string error;
  };
  const std::vector<Case> cases = {
      {200, WebRequestResult::Success, ""},
      {201, WebRequestResult::Success, ""},
      {204, WebRequestResult::Success, ""},
      {400, WebRequestResult::ProtocolError, "HTTP/1.1 400 Bad Request"},
      {404, WebRequestResult::ProtocolError, "HTTP/1.1 404 Not Found"},
      {500, WebRequestResult::ProtocolError, "HTTP/1.1 500 Internal Server Error"},
      {503, WebRequestResult::ProtocolError, "HTTP/1.1 503 Service Unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string path = "/status/" + std::to_string(c.status);
    // A 204 response carries no body by the rules of HTTP, so none is served or expected.
    const std::string body = c.status == 204 ? "" : "body of " + std::to_string(c.status);
    ServeText(path, c.status, body);
    auto request = WebRequest::Get(server.url(path));
    SendAndWait(*request);
    EXPECT_EQ(request->result(), c.result);
    EXPECT_EQ(request->responseCode(), c.status);
    // For a protocol error the text is the response's status line; for the 2xx codes it stays
    // empty.
    EXPECT_EQ(request->error(), c.error);
    EXPECT_EQ(request->text(), body);  // an error page stays readable
  }
}

TEST_F(WebRequestTest, PostSendsBodyAndHeadersExactly) {
  // Hangul makes bytes and characters differ: four syllables of 3 bytes each bring these 23
  // characters to 31 bytes. Content-Length has to be the byte count, which json.size() gives.
  const std::string json = "{\"name\":\"토빅 무렝\",\"no\":3}";
  server.On("POST", "/report", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"ret\":\"ok\"}", "application/json");
  });
  auto request = WebRequest::Post(server.url("/report"), json, "application/json");
  ASSERT_TRUE(request->SetRequestHeader("Accept", "application/json"));
  SendAndWait(*request);

  EXPECT_EQ(request->result(), WebRequestResult::Success);
  EXPECT_EQ(request->text(), "{\"ret\":\"ok\"}");
  auto received = server.Requests();
  ASSERT_EQ(received.size(), 1u);
  const auto& got = received[0];
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.body, json);  // the UTF-8 bytes, no byte-order mark, nothing re-encoded
  // Exactly one, so the type passed to Post is not joined by a second, default Content-Type.
  EXPECT_EQ(got.headers.count("Content-Type"), 1u);
  EXPECT_EQ(got.headers.find("Content-Type")->second, "application/json");
  EXPECT_EQ(got.headers.find("Accept")->second, "application/json");
  EXPECT_EQ(got.headers.find("Content-Length")->second, std::to_string(json.size()));
  // Without an Expect header the client does not ask for a "100 Continue" before it sends the
  // body.
  EXPECT_EQ(got.headers.count("Expect"), 0u);
}

TEST_F(WebRequestTest, RawUploadWithoutContentTypeIsOctetStream) {
  server.On("PUT", "/blob", [](const httplib::Request&, httplib::Response& res) { res.status = 201; });
  WebRequest request(server.url("/blob"), "PUT");
  // The explicit length is needed because the data starts with a zero byte: read as a C string it
  // would be empty. The byte 0xff also shows that the upload is not treated as UTF-8 text.
  request.SetUploadData(std::string("\x00\x01\xff", 3));
  SendAndWait(request);

  EXPECT_EQ(request.result(), WebRequestResult::Success);
  EXPECT_EQ(request.responseCode(), 201);
  auto received = server.Requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "PUT");
  EXPECT_EQ(received[0].body, std::string("\x00\x01\xff", 3));
  EXPECT_EQ(received[0].headers.find("Content-Type")->second, "application/octet-stream");
}

TEST_F(WebRequestTest, MethodTextIsSentAsGiven) {
  server.On("PATCH", "/item", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("patched " + req.body, "text/plain");
  });
  WebRequest patch(server.url("/item"), "PATCH");
  patch.SetUploadData("x=1");
  // A request built with the plain constructor keeps no body unless this is called;
  // WebRequest::Get needs no such call.
  patch.SetDownloadBuffer();
  SendAndWait(patch);
  EXPECT_EQ(patch.result(), WebRequestResult::Success);
  EXPECT_EQ(patch.text(), "patched x=1");

  // Methods a parsing server would refuse: the bytes on the wire show them unchanged.
  net_test::RawHttpServer raw;
  // "get" and "GET" are both sent to show that the case of the method is left alone.
  for (std::string method : {"PURGE", "get", "GET"}) {
    WebRequest request(raw.url("/item?q=1"), method);
    SendAndWait(request);
    EXPECT_EQ(request.result(), WebRequestResult::Success) << method;
  }
  WebRequest withBody(raw.url("/item"), "REPORT");
  withBody.SetUploadData("<q/>");
  // A header with an empty value must still go out as "X-Empty:", not be dropped.
  ASSERT_TRUE(withBody.SetRequestHeader("X-Empty", ""));
  SendAndWait(withBody);

  auto received = raw.Requests();
  // Three from the loop and one REPORT. Each request is finished before the next is sent, so the
  // list is in sending order.
  ASSERT_EQ(received.size(), 4u);
  EXPECT_TRUE(received[0].starts_with("PURGE /item?q=1 HTTP/1.1\r\n")) << received[0];
  EXPECT_TRUE(received[1].starts_with("get /item?q=1 HTTP/1.1\r\n")) << received[1];
  EXPECT_TRUE(received[2].starts_with("GET /item?q=1 HTTP/1.1\r\n")) << received[2];
  EXPECT_TRUE(received[3].starts_with("REPORT /item HTTP/1.1\r\n")) << received[3];
  EXPECT_THAT(received[3], HasSubstr("\r\nX-Empty:\r\n"));
  // "<q/>" is 4 bytes.
  EXPECT_THAT(received[3], HasSubstr("\r\nContent-Length: 4\r\n"));
  EXPECT_TRUE(received[3].ends_with("\r\n\r\n<q/>")) << received[3];
}

TEST_F(WebRequestTest, MalformedMethodOrHeaderIsRefusedWithoutSending) {
  LogCapture log;
  // A line break, no text at all, and a space: each would spoil the request line, which is made of
  // method, target and version separated by spaces.
  for (std::string method : {"GET /other HTTP/1.1\r\nX:", "", "TWO WORDS"}) {
    WebRequest request(server.url("/x"), method);
    // A refused request still has to become done, or this wait would run into its time limit.
    SendAndWait(request);
    EXPECT_EQ(request.result(), WebRequestResult::ConnectionError);
    EXPECT_THAT(request.error(), HasSubstr("invalid HTTP method text"));
    EXPECT_EQ(request.responseCode(), 0);
  }
  WebRequest request(server.url("/x"), "GET");
  // The line break would end this header and start another one, so the value is refused and the
  // call returns false.
  EXPECT_FALSE(request.SetRequestHeader("X-Injected", "a\r\nHost: evil"));
  EXPECT_FALSE(request.SetRequestHeader("Bad Name", "a"));
  // The message names the header, so the count of 1 covers "Bad Name" alone and not the refusal
  // before it.
  EXPECT_EQ(log.Count(LogLevel::Error, "WebRequest " + server.url("/x") +
                                           ": invalid request header \"Bad Name\" refused"),
            1u);
  // Covers the three refused methods; the request with the refused headers is never sent.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WebRequestTest, RefusedPortIsConnectionErrorWithCurlsText) {
  const int port = net_test::UnusedPort();
  auto request = WebRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/");
  SendAndWait(*request);

  EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
  // No status line was ever received, so the code stays 0.
  EXPECT_EQ(request->responseCode(), 0);
  EXPECT_THAT(request->error(), HasSubstr("Failed to connect to 127.0.0.1 port " + std::to_string(port)));
  EXPECT_EQ(request->text(), "");
}

TEST_F(WebRequestTest, ConnectionClosedMidBodyIsConnectionError) {
  // The response declares 1000 bytes but sends 400, which leaves the 600 named in the error below.
  server.On("GET", "/cut", HttpsServer::TruncatedBody(1000, 400));
  auto request = WebRequest::Get(server.url("/cut"));
  SendAndWait(*request);

  EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(request->responseCode(), 200);  // the status line had arrived
  EXPECT_THAT(request->error(), HasSubstr("600 bytes remaining"));
  EXPECT_EQ(request->text(), "");  // a partial body is not handed out
}

TEST_F(WebRequestTest, UntrustedCertificateIsConnectionError) {
  // A second server, needed only for its certificate: a readable file that does not vouch for
  // `server`.
  HttpsServer other;
  testing_support::TempDir folder;
  const std::string missing = (folder / "missing.pem").string();
  struct Case {
    std::string caFile;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"", "SSL certificate problem"},                          // system bundle only
      {other.certFile().string(), "SSL certificate problem"},  // someone else's certificate
      {missing, "cannot read ca_file " + missing},
  };
  ServeText("/secret", 200, "secret");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caFile);
    // Replaces the value from SetUp before the request is made, so each case runs with its own
    // ca_file.
    ASSERT_TRUE(Config::Global().Set("ca_file", c.caFile).ok());
    auto request = WebRequest::Get(server.url("/secret"));
    SendAndWait(*request);
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    // The attempt ends before any HTTP is exchanged, so there is no status code, and the handler
    // for /secret never runs.
    EXPECT_EQ(request->responseCode(), 0);
    EXPECT_THAT(request->error(), HasSubstr(c.error));
    EXPECT_EQ(request->text(), "");
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WebRequestTest, TextureDownloadDecodesTheImage) {
  // Six pixels of 4 bytes, row by row. Pixel (2, 1) starts at byte (1 * 3 + 2) * 4 = 20, which
  // gives 90, 100, 110, 120. The partly transparent pixel also shows that colours are not
  // multiplied by alpha.
  const std::vector<uint8_t> rgba = {255, 0,  0,  255, 0,  255, 0,  255, 0,  0,   255, 255,
                                     10,  20, 30, 40,  50, 60,  70, 80,  90, 100, 110, 120};
  const std::string png = net_test::EncodePng(3, 2, rgba);
  server.On("GET", "/image.png", [png](const httplib::Request&, httplib::Response& res) {
    res.set_content(png, "image/png");
  });
  auto request = WebRequest::GetTexture(server.url("/image.png"));
  SendAndWait(*request);

  // Fatal, like the null check after it, because the lines below dereference the texture.
  ASSERT_EQ(request->result(), WebRequestResult::Success) << request->error();
  ASSERT_NE(request->texture(), nullptr);
  EXPECT_EQ(request->texture()->width(), 3);
  EXPECT_EQ(request->texture()->height(), 2);
  EXPECT_EQ(request->texture()->GetPixel(0, 0), (engine::Color32{255, 0, 0, 255}));
  EXPECT_EQ(request->texture()->GetPixel(2, 1), (engine::Color32{90, 100, 110, 120}));
  // data() still holds the encoded PNG, not the decoded pixels.
  EXPECT_EQ(request->data().size(), png.size());
}

TEST_F(WebRequestTest, TextureDownloadFailures) {
  ServeText("/text", 200, "not an image");
  ServeText("/missing.png", 404, "gone");
  ServeText("/empty", 204, "");
  struct Case {
    std::string path;
    WebRequestResult result;
    std::string error;
  };
  // The first two answers are successful as HTTP and fail only in decoding. "gone" is no image
  // either, yet /missing.png reports its status line, so the HTTP status takes precedence over
  // decoding.
  const std::vector<Case> cases = {
      {"/text", WebRequestResult::DataProcessingError, "the response body is not a decodable image: "},
      {"/empty", WebRequestResult::DataProcessingError, "the response has no body to decode as an image"},
      {"/missing.png", WebRequestResult::ProtocolError, "HTTP/1.1 404 Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto request = WebRequest::GetTexture(server.url(c.path));
    SendAndWait(*request);
    EXPECT_EQ(request->result(), c.result);
    // Only the start is compared, as the text for /text goes on with a reason after the colon.
    EXPECT_THAT(request->error(), testing::StartsWith(c.error));
    EXPECT_EQ(request->texture(), nullptr);
  }
}

TEST_F(WebRequestTest, NoDownloadHandlerDiscardsBody) {
  ServeText("/page", 200, "ignored");
  // Built directly and without SetDownloadBuffer, so there is nowhere to keep the body. The
  // request must succeed all the same.
  WebRequest request(server.url("/page"), "GET");
  SendAndWait(request);
  EXPECT_EQ(request.result(), WebRequestResult::Success);
  EXPECT_FALSE(request.hasDownloadBuffer());
  EXPECT_EQ(request.text(), "");
}

TEST_F(WebRequestTest, RoutineResumesInTheFrameTheResponseArrives) {
  ServeText("/r", 200, "from routine");
  auto request = WebRequest::Get(server.url("/r"));
  auto seen = std::make_shared<std::string>();
  // The pointers are parameters rather than captures because a coroutine copies its parameters
  // into its own frame. They stay valid across the suspension without depending on the lambda
  // object.
  auto routine = [](std::shared_ptr<WebRequest> request, std::shared_ptr<std::string> seen) -> engine::Routine {
    co_await request->SendWebRequest();
    *seen = std::string(request->text());
  };
  runtime.Routines().Start(nullptr, routine(request, seen));
  // No frame is stepped between this wait and the check below, so `seen` is filled only if the
  // routine resumed before the wait ended.
  ASSERT_TRUE(RunUntil(runtime, [&] { return request->isDone(); }));
  EXPECT_EQ(*seen, "from routine");  // same frame: events (step 2) before routines (step 4)
}

TEST_F(WebRequestTest, SendingTwiceIsRefused) {
  ServeText("/once", 200, "once");
  auto request = WebRequest::Get(server.url("/once"));
  LogCapture log;
  engine::AsyncOperation& first = request->SendWebRequest();
  engine::AsyncOperation& second = request->SendWebRequest();
  // The refused second call returns the operation of the first, so a caller awaiting either one
  // waits for the same response.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "WebRequest " + server.url("/once") + ": SendWebRequest called twice; sent only once"),
            1u);
  ASSERT_TRUE(RunUntil(runtime, [&] { return request->isDone(); }));
  // Headers are fixed once the request is sent, so a late one is refused with false.
  EXPECT_FALSE(request->SetRequestHeader("X-Late", "1"));
  // Counted after the response has arrived, when a second send would have had time to show up.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(WebRequestTest, RequestDestroyedInFlightCancelsSafely) {
  Latch latch;
  {
    auto request = SendHeldBack(latch);
    ASSERT_NE(request, nullptr);
  }  // destroyed while the server holds the response back
  // The latch is still closed, so the count can reach 0 only through the cancellation and not
  // because the response completed.
  EXPECT_EQ(SettledTransferCount(), 0u);  // the network thread let go of the transfer
  latch.Release();
  // Gives a late outcome three frames in which to be delivered to the destroyed request.
  runtime.StepFrames(3);
  EXPECT_EQ(runtime.Events().Pending(), 0u);

  // The network thread goes on serving new requests.
  ExpectServed("/after");
}

TEST_F(WebRequestTest, AbortEndsAtOnceAndNothingArrivesLater) {
  Latch latch;
  auto request = SendHeldBack(latch);
  ASSERT_NE(request, nullptr);
  request->Abort();
  // Checked before any frame runs: Abort completes the request itself instead of waiting for the
  // event queue.
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(request->error(), "Request aborted");
  latch.Release();
  EXPECT_EQ(SettledTransferCount(), 0u);
  runtime.StepFrames(3);
  // The server was free to answer after the release. Neither "late" nor a second error may replace
  // the outcome set by Abort.
  EXPECT_EQ(request->error(), "Request aborted");
  EXPECT_EQ(request->text(), "");
}

TEST_F(WebRequestTest, ShutdownAbortsTransfersAndTheThreadRestarts) {
  Latch latch;
  auto request = SendHeldBack(latch);
  ASSERT_NE(request, nullptr);
  // Called while the handler is still blocked, so the shutdown and not an answer ends the
  // transfer.
  NetworkThread::Shutdown();
  EXPECT_FALSE(NetworkThread::IsRunning());
  latch.Release();
  // One frame is enough for the request to learn that its transfer was ended.
  runtime.Step(1.0 / 60);
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(request->error(), NetworkThread::kShutdownError);

  // Nothing restarts the thread explicitly; sending a new request has to be enough.
  ExpectServed("/again");
}

TEST_F(WebRequestTest, BodySizeLimitEndsTheTransfer) {
  server.On("GET", "/declared", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(2000, 'd'), "text/plain");
  });
  server.On("GET", "/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      // Parts of 500 bytes go out at offsets 0, 500, 1000 and 1500; at offset 2000 the body is
      // closed. The client is given no total length beforehand.
      if (offset >= 2000) {
        sink.done();
        return true;
      }
      std::string part(500, 'c');
      sink.write(part.data(), part.size());
      return true;
    });
  });
  struct Case {
    std::string path;
    size_t limit;
    WebRequestResult result;
  };
  // The limit is inclusive: 2000 bytes pass a limit of 2000 and fail one of 1999. The chunked rows
  // show that it also holds when the size can be learned only by counting what arrives.
  const std::vector<Case> cases = {
      {"/declared", 1999, WebRequestResult::ConnectionError},
      {"/declared", 2000, WebRequestResult::Success},
      {"/chunked", 1999, WebRequestResult::ConnectionError},
      {"/chunked", 2000, WebRequestResult::Success},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.limit));
    auto request = WebRequest::Get(server.url(c.path));
    request->SetBodySizeLimit(c.limit);
    SendAndWait(*request);
    EXPECT_EQ(request->result(), c.result);
    if (c.result == WebRequestResult::Success) {
      EXPECT_EQ(request->text().size(), 2000u);
    } else {
      EXPECT_EQ(request->error(), "response body is larger than the limit of 1999 bytes");
      // As with a connection cut mid-body, the part already received is not handed out.
      EXPECT_EQ(request->text(), "");
    }
  }
}

TEST_F(WebRequestTest, DefaultBodySizeLimitIs64MiB) {
  server.On("GET", "/huge", [](const httplib::Request&, httplib::Response& res) {
    // One byte more than 64 MiB, without a declared length.
    res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      constexpr size_t kChunk = 1 << 20;
      // 64 * 1048576 + 1 = 67108865 bytes, the smallest body that breaks the default limit.
      const size_t total = engine::kDefaultBodySizeLimit + 1;
      if (offset >= total) {
        sink.done();
        return true;
      }
      // The first 64 parts are full chunks of 1 MiB; the last is min(1048576, 1), a single byte.
      std::string part(std::min(kChunk, total - offset), 'h');
      // Passes on the result of the write, so the provider stops once the client has closed the
      // connection.
      return sink.write(part.data(), part.size());
    });
  });
  auto request = WebRequest::Get(server.url("/huge"));
  SendAndWait(*request);
  EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(request->error(), "response body is larger than the limit of 67108864 bytes");
}

TEST_F(WebRequestTest, StalledServerHitsTheConfiguredTimeout) {
  ASSERT_TRUE(Config::Global().Set("http_timeout", 0.5).ok());
  Latch latch;
  server.On("GET", "/stall", [&latch](const httplib::Request&, httplib::Response& res) {
    // No MarkEntered here, since the test does not wait for the handler; the timeout has to end
    // the request while the latch is closed.
    latch.Wait();
    res.set_content("too late", "text/plain");
  });
  auto request = WebRequest::Get(server.url("/stall"));
  auto started = std::chrono::steady_clock::now();
  SendAndWait(*request);
  auto took = std::chrono::steady_clock::now() - started;
  // Released before the checks but after the time is taken, so the handler can finish and its
  // answer cannot have ended the wait.
  latch.Release();
  EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
  // Either wording is accepted.
  EXPECT_THAT(request->error(), testing::ContainsRegex("timed out|timeout"));
  // A loose bound that leaves room for a slow machine.
  EXPECT_LT(took, 5s);
}

TEST_F(WebRequestTest, RedirectsAreFollowedButNeverDowngraded) {
  ServeText("/target", 200, "arrived");
  server.On("GET", "/hop", [this](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(server.url("/target"));
  });
  server.On("GET", "/loop", [this](const httplib::Request&, httplib::Response& res) {
    // Redirects to itself, so only the limit of 5 redirects can end the request.
    res.set_redirect(server.url("/loop"));
  });
  // A plain HTTP server that is really listening. Its empty request list at the end shows that the
  // redirect was not followed, which a dead address could not show.
  net_test::RawHttpServer plainServer;
  const std::string plain = plainServer.url("/");
  server.On("GET", "/downgrade", [plain](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(plain);
  });

  auto hop = WebRequest::Get(server.url("/hop"));
  SendAndWait(*hop);
  EXPECT_EQ(hop->result(), WebRequestResult::Success);
  EXPECT_EQ(hop->text(), "arrived");

  auto loop = WebRequest::Get(server.url("/loop"));
  SendAndWait(*loop);
  EXPECT_EQ(loop->result(), WebRequestResult::ConnectionError);
  EXPECT_THAT(loop->error(), HasSubstr("Maximum (5) redirects followed"));

  auto downgrade = WebRequest::Get(server.url("/downgrade"));
  SendAndWait(*downgrade);
  EXPECT_EQ(downgrade->result(), WebRequestResult::ConnectionError);
  // The redirect is refused for its scheme, although the first hop over HTTPS went well.
  EXPECT_EQ(downgrade->error(), "Protocol \"http\" not supported or disabled in libcurl");
  EXPECT_TRUE(plainServer.Requests().empty());
}

TEST(WebRequestWithoutRuntime, SendFailsAtOnceWithAClearError) {
  LogCapture log;
  WebRequest request("https://127.0.0.1:1/", "GET");
  // Without a runtime there is no queue to deliver an outcome, so the request has to be done when
  // this call returns; no frames could finish it later. The error is both stored in the request
  // and logged.
  request.SendWebRequest();
  EXPECT_TRUE(request.isDone());
  EXPECT_EQ(request.result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(request.error(), "no engine runtime is running");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "WebRequest https://127.0.0.1:1/: no runtime to deliver the response to"));
}

}  // namespace
