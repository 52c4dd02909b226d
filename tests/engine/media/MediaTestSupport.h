#pragma once
// The media tests' fixture: a runtime on a manual clock, players on scene objects, a record of
// every event a player sends, and a pump that runs frames until something happened.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/media/VideoPlayer.h"
#include "engine/media/VideoTexture.h"
#include "support/TempDir.h"
#include "support/media/TestClips.h"

namespace media_test {

// Every event of one player, in arrival order: "prepared", "started", "seek", "loop",
// "frame N", "error: <message>".
class EventRecord {
 public:
  explicit EventRecord(engine::VideoPlayer& player);

  const std::vector<std::string>& events() const { return _events; }
  size_t Count(const std::string& event) const;
  // The messages of the error events.
  std::vector<std::string> Errors() const;
  // Ends every subscription (as an observer that goes away does).
  void Unsubscribe() { _subscriptions.clear(); }

 private:
  void Add(std::string event) { _events.push_back(std::move(event)); }

  std::vector<std::string> _events;
  std::vector<engine::Subscription> _subscriptions;
};

// A plain HTTP server on 127.0.0.1 serving bytes from memory; other paths answer 404. A
// "stalled" path answers only when the server goes away, like a server that never replies.
class LocalHttpServer {
 public:
  LocalHttpServer();
  ~LocalHttpServer();
  void Serve(const std::string& path, std::string bytes);
  void Stall(const std::string& path);
  // Requests that reached a stalled path so far.
  int stalledRequests() const;
  std::string url(const std::string& path) const;

 private:
  httplib::Server _server;
  int _port = 0;
  std::thread _thread;
  mutable std::mutex _mutex;  // guards _released and _stalled
  std::condition_variable _release;
  bool _released = false;
  int _stalled = 0;
};

std::string ReadBytes(const std::filesystem::path& file);

class MediaTest : public ::testing::Test {
 protected:
  MediaTest();

  // A new player on a new object, not playing on awake and, unless `sound`, without sound (so
  // the manual clock paces it), with `url` as its source.
  engine::VideoPlayer& NewPlayer(const std::string& url, bool sound = false);
  // Runs frames that advance no time until `done` holds or `limit` of wall time passes,
  // sleeping briefly between them for the worker threads. True when `done` held.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Prepares `player` and pumps until it is prepared (or fails the test).
  void PrepareAndWait(engine::VideoPlayer& player);
  // Plays `player` and pumps until its `started` event came.
  void PlayAndWait(engine::VideoPlayer& player, EventRecord& record);
  // One frame of 1/30 s.
  void StepFrame() { runtime.Step(1.0 / 30); }
  // The frame number the player's texture shows.
  static int ShownNumber(const engine::VideoPlayer& player);

  engine::Runtime runtime{engine::Runtime::Options{.manualClock = true}};
  testing_support::TempDir temp;
};

}  // namespace media_test
