// Links and the network probe: the support mail link through the URL opener, and pages read
// over real loopback HTTP and HTTPS.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "engine/core/Log.h"
#include "engine/data/Config.h"
#include "engine/platform/FakeDeviceInfo.h"
#include "engine/platform/FakeUrlOpener.h"
#include "engine/platform/Platform.h"
#include "foundation/UXFunction.h"
#include "support/HttpsServer.h"

using namespace engine;

namespace {

// Sets one configuration value for the scope and puts the old one back.
class ScopedConfig {
 public:
  // The old value is read through the member _key, because the parameter has already been moved
  // from. This depends on _key being declared before _old, since members are initialised in the
  // order of their declaration.
  ScopedConfig(std::string key, std::string value) : _key(std::move(key)), _old(Config::Global().GetString(_key)) {
    EXPECT_TRUE(Config::Global().Set(_key, std::move(value)).ok());
  }
  // Reads the old value as a number, so that the destructor puts back the same kind of value that
  // was replaced.
  ScopedConfig(std::string key, double value) : _key(std::move(key)), _old(Config::Global().GetNumber(_key)) {
    EXPECT_TRUE(Config::Global().Set(_key, value).ok());
  }
  ~ScopedConfig() { EXPECT_TRUE(Config::Global().Set(_key, _old).ok()); }

 private:
  std::string _key;
  engine::ConfigValue _old;
};

// A plain HTTP server on 127.0.0.1 answering a few fixed pages.
class PageServer {
 public:
  // Pages are registered first, then the port is bound and only then does the thread start
  // listening. The constructor returns once the server is running, so a request may follow
  // immediately.
  PageServer() {
    Page("/ten", 200, "0123456789");
    // The text changes after 100 characters, so a reader that takes its piece from anywhere but
    // the start would return some b.
    Page("/long", 200, std::string(100, 'a') + std::string(100, 'b'));
    Page("/big", 200, std::string(1 << 20, 'z'));
    Page("/korean", 200, "안녕 세상");
    Page("/bom", 200, "\xEF\xBB\xBFhi");
    Page("/astral", 200, "x\xF0\x9F\x98\x80");                             // U+1F600: two units
    Page("/astral-at-end", 200, std::string(79, 'y') + "\xF0\x9F\x98\x80");  // one unit left: not taken
    // The literal is split because a hex escape takes as many hex digits as follow, and the letter
    // b would become part of it.
    Page("/bad-bytes", 200, "a\xFF" "b");
    Page("/empty", 200, "");
    // The two edge pages mark the upper limit of accepted statuses: 298 still gives the page, 299
    // gives nothing.
    Page("/created", 298, "edge");
    Page("/beyond", 299, "edge");
    Page("/error", 500, "server error");
    // Answers only after 1.5 seconds, well past the limit of 0.2 seconds set by the timeout test.
    _server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      res.set_content("late", "text/html");
    });
    _server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ten"); });
    // The system picks a free port, so several servers or test runs do not collide on a fixed
    // number.
    _port = _server.bind_to_any_port("127.0.0.1");
    EXPECT_GT(_port, 0);
    _thread = std::thread([this] { _server.listen_after_bind(); });
    // stop() is lost on a server whose loop has not started yet.
    while (!_server.is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The server must be stopped before the join, or the listening thread would never end. Without
  // the join, destroying a running std::thread would terminate the program.
  ~PageServer() {
    _server.stop();
    _thread.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

 private:
  void Page(const std::string& path, int status, std::string body) {
    // Status and body are captured by value because the handler runs later on a server thread,
    // when the arguments of this call are gone.
    _server.Get(path, [status, body](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "text/html");
    });
  }
  httplib::Server _server;
  int _port = 0;
  std::thread _thread;
};

// Builds the expected result with its trailing NUL characters. The count is passed explicitly,
// since a C string literal would end at the first NUL.
std::string Padded(std::string text, size_t nuls) { return text + std::string(nuls, '\0'); }

}  // namespace

// ---- mail ----

TEST(UXFunctionMail, SendEmailFillsTheBodyAndEscapesSpacesAsPercent20) {
  FakeUrlOpener opener;
  FakeDeviceInfo device("Pixel 7", "Android OS 14 / API-34");
  // Declared after the two fakes, so it is destroyed first and the platform never refers to a fake
  // that no longer exists.
  Platform::Override fakes({.urlOpener = &opener, .deviceInfo = &device});

  // The placeholders 0 and 1 are filled with the device model and the system, 2 and 3 with the
  // last two arguments. Doubled braces stand for a single literal brace.
  UXFunction::SendEmail("Hello World+1", "Device: {0}\nOS: {1}\nVersion {2} id {3} {{ok}}", "help@example.com",
                        "1.0.2", "ab12");

  ASSERT_EQ(opener.urls().size(), 1u);
  EXPECT_EQ(opener.urls()[0],
            "mailto:help@example.com?subject=Hello%20World%2B1&body=Device%3A%20Pixel%207%0AOS%3A%20Android%20OS%2014"
            "%20%2F%20API-34%0AVersion%201.0.2%20id%20ab12%20%7Bok%7D");
}

TEST(UXFunctionMail, SetEscapeURLWritesUtf8AndNeverAPlus) {
  EXPECT_EQ(UXFunction::SetEscapeURL("문의 사항"), "%EB%AC%B8%EC%9D%98%20%EC%82%AC%ED%95%AD");
  EXPECT_EQ(UXFunction::SetEscapeURL("a+b c"), "a%2Bb%20c");
}

TEST(UXFunctionMail, ABodyThatIsNotATemplateIsLoggedAndNotSent) {
  FakeUrlOpener opener;
  Platform::Override fakes({.urlOpener = &opener});
  LogCapture log;
  // JSON looks like a broken template, because its opening brace is not followed by a placeholder
  // number. The call reports this in the log and does not throw.
  UXFunction::SendEmail("s", "{\"json\": 1}", "a@b.c", "1", "id");
  EXPECT_TRUE(opener.urls().empty());
  EXPECT_TRUE(log.ContainsPart("SendEmail: the body is not a valid template")) << log.Texts().size();
}

// ---- pages ----

TEST(UXFunctionPages, GetHtmlFromUriGivesEightyCharactersOrNothing) {
  PageServer server;
  struct Case {
    const char* path;
    std::string html;
  } cases[] = {
      {"/ten", Padded("0123456789", 70)},
      {"/long", std::string(80, 'a')},
      {"/big", std::string(80, 'z')},
      {"/korean", Padded("안녕 세상", 75)},
      {"/bom", Padded("hi", 78)},
      {"/astral", Padded("x\xF0\x9F\x98\x80", 77)},
      {"/astral-at-end", Padded(std::string(79, 'y'), 1)},
      {"/bad-bytes", Padded("a\xEF\xBF\xBD" "b", 77)},
      {"/empty", std::string(80, '\0')},
      {"/redirect", Padded("0123456789", 70)},
      {"/created", Padded("edge", 76)},
      {"/beyond", ""},
      {"/error", ""},
      {"/missing", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UXFunction::GetHtmlFromUri(server.url(c.path)), c.html) << c.path;
  }
}

TEST(UXFunctionPages, GetHtmlFromUriGivesNothingWhenNoServerAnswers) {
  std::string url;
  {
    // The server exists just long enough to yield a real port. After the inner block it is
    // stopped, so the address is well formed but nobody listens there.
    PageServer gone;
    url = gone.url("/ten");
  }
  EXPECT_EQ(UXFunction::GetHtmlFromUri(url), "");
}

TEST(UXFunctionPages, GetHtmlFromUriGivesUpAtTheConfiguredTimeLimit) {
  PageServer server;
  ScopedConfig limit("http_timeout", 0.2);
  EXPECT_EQ(UXFunction::GetHtmlFromUri(server.url("/slow")), "");  // the page would come after 1.5 s
}

// A malformed or unsupported address is the caller's mistake and throws, in contrast to an
// unreachable or failing server, which gives an empty string.
TEST(UXFunctionPages, GetHtmlFromUriThrowsOnlyForAMalformedAddress) {
  for (const char* address : {"", "not a url", "ftp://example.com/file", "http://", "/local/path"}) {
    EXPECT_THROW(UXFunction::GetHtmlFromUri(address), std::invalid_argument) << address;
  }
}

TEST(UXFunctionPages, HttpsPagesAreReadOnlyFromATrustedServer) {
  testing_support::HttpsServer server;
  server.On("GET", "/page", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secure", "text/html");
  });
  EXPECT_EQ(UXFunction::GetHtmlFromUri(server.url("/page")), "");  // self-signed, not trusted
  // The server's own certificate is named as the authority only after the first request, so the
  // same page is refused and then accepted with nothing else changed.
  ScopedConfig trust("ca_file", server.certFile().string());
  EXPECT_EQ(UXFunction::GetHtmlFromUri(server.url("/page")), Padded("secure", 74));
}

TEST(UXFunctionPages, IsConnectedNetworkReadsTheConfiguredProbe) {
  PageServer server;
  LogCapture log;
  {
    ScopedConfig probe("network_probe_url", server.url("/ten"));
    EXPECT_TRUE(UXFunction::IsConnectedNetwork());
    // A successful probe writes nothing to the log.
    EXPECT_TRUE(log.Entries().empty());
  }
  {
    ScopedConfig probe("network_probe_url", server.url("/error"));
    EXPECT_FALSE(UXFunction::IsConnectedNetwork());
    EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{{LogLevel::Warning, "IsConnectedNetwork false"}}));
  }
  // The entries are compared as a whole list, so the warning from the previous probe has to be
  // removed first.
  log.Clear();
  {
    ScopedConfig probe("network_probe_url", "not a url");
    // Reading a page from this address would throw, but the probe turns that into false and a
    // warning that names the address.
    EXPECT_FALSE(UXFunction::IsConnectedNetwork());
    EXPECT_EQ(log.Entries(),
              (std::vector<LogEntry>{{LogLevel::Warning, "IsConnectedNetwork:malformed URL \"not a url\""}}));
  }
}
