// Sources that would hold a player for ever: local files that are not files (a FIFO, a device, a
// folder), servers on the loopback that trickle or stop sending, and an https server that
// redirects to plain http. Each ends in one error event that says what happened, and the player
// can be stopped and destroyed at once afterwards.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "MediaTestSupport.h"
#include "engine/data/Config.h"
#include "support/HttpsServer.h"

namespace media_test {
namespace {

using engine::VideoPlayer;
using testing::HasSubstr;

// A loopback HTTP server whose one path sends the first `fast` bytes of `bytes` at once and then
// one byte every 100 ms: too slow to be of use, but never silent long enough for a read to time
// out. It stops trickling and is stopped when it goes away.
class TricklingServer {
 public:
  TricklingServer(std::string bytes, size_t fast) : _bytes(std::move(bytes)), _fast(fast) {
    _server.Get("/clip.mp4", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(_bytes.size(), "video/mp4", [this](size_t offset, size_t, httplib::DataSink& sink) {
        if (_release) {
          return false;
        }
        if (offset < _fast) {
          return sink.write(_bytes.data() + offset, _fast - offset);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return sink.write(_bytes.data() + offset, 1);
      });
    });
    _port = _server.bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server.listen_after_bind(); });
  }
  ~TricklingServer() {
    _release = true;
    _server.stop();
    _thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/clip.mp4"; }

 private:
  std::string _bytes;
  size_t _fast;
  std::atomic<bool> _release{false};
  httplib::Server _server;
  int _port = 0;
  std::thread _thread;
};

class HostileSourcesTest : public MediaTest {
 protected:
  ~HostileSourcesTest() override { engine::Config::Global().Reset(); }

  // Prepares `url` and pumps until its first event; the messages of its error events.
  std::vector<std::string> PrepareErrors(const std::string& url) {
    VideoPlayer& player = NewPlayer(url);
    EventRecord record(player);
    player.Prepare();
    EXPECT_TRUE(PumpUntil([&] { return !record.events().empty(); })) << url;
    EXPECT_FALSE(player.isPrepared()) << url;
    player.Stop();
    return record.Errors();
  }
};

TEST_F(HostileSourcesTest, ALocalPathThatIsNotARegularFileIsRefusedAtOnceWithItsKind) {
  const std::string fifo = (temp / "never-written.mp4").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (temp / "folder.mp4").string();
  std::filesystem::create_directory(folder);
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "not a regular file but a FIFO"},
      {"file://" + fifo, "not a regular file but a FIFO"},
      {"/dev/zero", "not a regular file but a character device"},
      {folder, "not a regular file but a folder"},
  };
  for (const auto& [url, kind] : cases) {
    std::vector<std::string> errors = PrepareErrors(url);
    ASSERT_EQ(errors.size(), 1u) << url;
    EXPECT_THAT(errors[0], HasSubstr("Cannot open " + url + ": " + kind));
  }
}

TEST_F(HostileSourcesTest, ANetworkSourceThatNeverBecomesPlayableEndsAfterHttpTimeout) {
  ASSERT_TRUE(engine::Config::Global().Set("http_timeout", 1.0).ok());
  LocalHttpServer server;
  server.Stall("/silent.mp4");
  TricklingServer trickling(ReadBytes(SharedClip()), 16);
  struct Case {
    std::string url;
    std::string reason;
  };
  const Case cases[] = {
      {server.url("/silent.mp4"), "Cannot open " + server.url("/silent.mp4") + ": "},  // a read's time-out
      {trickling.url(), ": nothing to show after 1 s ("},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors = PrepareErrors(c.url);
    ASSERT_EQ(errors.size(), 1u) << c.url;
    EXPECT_THAT(errors[0], HasSubstr(c.reason));
  }
}

TEST_F(HostileSourcesTest, APlayingNetworkSourceBelowTheLeastRateEndsWithAnError) {
  ASSERT_TRUE(engine::Config::Global().Set("http_timeout", 1.0).ok());
  ClipSpec shape;
  shape.frames = 300;
  const std::string clip = ReadBytes(SharedClip(shape));
  // The index and the first pictures at once, the rest a byte at a time.
  TricklingServer server(clip, clip.size() * 3 / 4);
  VideoPlayer& player = NewPlayer(server.url());
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  ASSERT_TRUE(PumpUntil([&] {
    StepFrame();  // playing on takes the packets that arrived; then the player waits for more
    return !record.Errors().empty();
  }));
  EXPECT_THAT(record.Errors()[0], HasSubstr(": the server sent "));
  EXPECT_THAT(record.Errors()[0], HasSubstr("less than 4096 bytes per second"));
  player.Stop();
}

TEST_F(HostileSourcesTest, AnHttpsSourceRedirectedToPlainHttpIsRefusedAndTheLongestTimeoutStillPlays) {
  LocalHttpServer plain;
  plain.Serve("/clip.mp4", ReadBytes(SharedClip()));
  testing_support::HttpsServer secure;
  const std::string target = plain.url("/clip.mp4");
  secure.On("GET", "/moved.mp4", [target](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(target, 302);
  });
  ASSERT_TRUE(engine::Config::Global().Set("ca_file", secure.certFile().string()).ok());
  std::vector<std::string> errors = PrepareErrors(secure.url("/moved.mp4"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], HasSubstr("Cannot open " + secure.url("/moved.mp4") + ": redirected from https to " +
                                   target + ", which is refused"));

  // The longest time-out the configuration takes (a day) still converts to microseconds.
  ASSERT_TRUE(engine::Config::Global().Set("http_timeout", 86400.0).ok());
  VideoPlayer& player = NewPlayer(target);
  PrepareAndWait(player);
  EXPECT_EQ(player.frameCount(), 30u);
}

}  // namespace
}  // namespace media_test
