/*
 * Records player events as strings, serves clips over loopback HTTP and steps the runtime until a
 * condition holds, so tests can wait for work done on other threads. A test makes a player,
 * attaches an EventRecord before preparing or playing it, then pumps; the pump's wait and
 * zero-length step give events the chance to arrive. PlayAndWait reads the same record to see a
 * start. The server runs its listen loop on its own thread, and stalled handlers share a mutex, a
 * flag and a condition variable with the destructor.
 */
#include "MediaTestSupport.h"

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace media_test {

namespace {
// SDL's null audio driver, which keeps real-time pace, for machines without a sound card; set
// before any test opens audio (a value from the environment is kept).
const bool kDummyAudio = [] {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();
}  // namespace

// The callbacks capture this, so the record must stay at one address while its subscriptions live.
EventRecord::EventRecord(engine::VideoPlayer& player) {
  using engine::VideoPlayer;
  _subscriptions.push_back(player.prepareCompleted.Subscribe([this](VideoPlayer&) { Add("prepared"); }));
  _subscriptions.push_back(player.started.Subscribe([this](VideoPlayer&) { Add("started"); }));
  _subscriptions.push_back(player.seekCompleted.Subscribe([this](VideoPlayer&) { Add("seek"); }));
  _subscriptions.push_back(player.loopPointReached.Subscribe([this](VideoPlayer&) { Add("loop"); }));
  _subscriptions.push_back(
      player.frameReady.Subscribe([this](VideoPlayer&, int64_t frame) { Add("frame " + std::to_string(frame)); }));
  _subscriptions.push_back(player.errorReceived.Subscribe(
      [this](VideoPlayer&, const std::string& message) { Add("error: " + message); }));
}

size_t EventRecord::Count(const std::string& event) const {
  return static_cast<size_t>(std::count(_events.begin(), _events.end(), event));
}

std::vector<std::string> EventRecord::Errors() const {
  std::vector<std::string> errors;
  for (const std::string& event : _events) {
    // rfind with position 0 matches only a prefix, which is 7 characters long: "error: timed out"
    // yields "timed out".
    if (event.rfind("error: ", 0) == 0) {
      errors.push_back(event.substr(7));
    }
  }
  return errors;
}

LocalHttpServer::LocalHttpServer() {
  // Binding before the thread starts means the port is known, and url() valid, once the
  // constructor returns.
  _port = _server.bind_to_any_port("127.0.0.1");
  _thread = std::thread([this] { _server.listen_after_bind(); });
  // stop() is lost on a server whose listen loop has not started yet: wait for it (bounded).
  for (int i = 0; i < 10000 && !_server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

LocalHttpServer::~LocalHttpServer() {
  {
    std::lock_guard lock(_mutex);
    _released = true;
  }
  // Wakes the stalled handlers before the join, which could otherwise last until their 30 s wait
  // ends.
  _release.notify_all();
  _server.stop();
  _thread.join();
}

void LocalHttpServer::Serve(const std::string& path, std::string bytes) {
  _server.Get(path, [bytes = std::move(bytes)](const httplib::Request&, httplib::Response& response) {
    response.set_content(bytes, "video/mp4");
  });
}

void LocalHttpServer::Stall(const std::string& path) {
  _server.Get(path, [this](const httplib::Request&, httplib::Response& response) {
    std::unique_lock lock(_mutex);
    ++_stalled;
    // Waiting gives up the mutex, so stalledRequests() and further stalled requests can still take
    // it.
    _release.wait_for(lock, std::chrono::seconds(30), [&] { return _released; });
    response.status = 503;
  });
}

int LocalHttpServer::stalledRequests() const {
  std::lock_guard lock(_mutex);
  return _stalled;
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(_port) + path;
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

MediaTest::MediaTest() { (void)kDummyAudio; }

engine::VideoPlayer& MediaTest::NewPlayer(const std::string& url, bool sound) {
  auto& object = engine::SceneObject::Create("Video");
  auto& player = object.AddComponent<engine::VideoPlayer>();
  player.playOnAwake = false;
  player.audioOutputMode = sound ? engine::VideoAudioOutputMode::Direct : engine::VideoAudioOutputMode::None;
  player.SetUrl(url);
  return player;
}

bool MediaTest::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested first: if it already holds, no frame runs. One that is never true
  // simply pumps for the whole limit.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    runtime.Events().WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
    runtime.Step(0);
  }
  return true;
}

void MediaTest::PrepareAndWait(engine::VideoPlayer& player) {
  player.Prepare();
  ASSERT_TRUE(PumpUntil([&] { return player.isPrepared(); })) << "not prepared: " << player.url();
}

void MediaTest::PlayAndWait(engine::VideoPlayer& player, EventRecord& record) {
  // Counting first keeps an earlier start from satisfying the wait: with 1 recorded, it needs a
  // second.
  size_t before = record.Count("started");
  player.Play();
  ASSERT_TRUE(PumpUntil([&] { return record.Count("started") > before; }));
}

int MediaTest::ShownNumber(const engine::VideoPlayer& player) {
  auto texture = player.texture();
  // -2 means that the player has no texture.
  return texture ? ReadFrameNumber(*texture) : -2;
}

}  // namespace media_test
