#pragma once
// What the event-server tests share: a real runtime on a manual clock, a component to start
// routines on, a loopback HTTPS server that the configuration points both base URLs at (event
// server "/", storage folder "/Kids/"), and a recorder for typed completions.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Config.h"
#include "engine/net/NetTestHelpers.h"
#include "engine/net/NetworkThread.h"
#include "services/KidsUrlApi.h"
#include "services/ServiceConfigKeys.h"
#include "support/HttpsServer.h"

namespace engine {
// Readable log entries in failure messages.
inline void PrintTo(const LogEntry& entry, std::ostream* out) {
  *out << "[" << LogLevelName(entry.level) << "] " << entry.text;
}
}  // namespace engine

namespace services_test {

// The component a caller starts its routines on.
class Caller : public engine::Behaviour {};

// Every call of a typed completion, in order.
template <typename T>
struct CompletionCalls {
  std::vector<std::pair<std::optional<T>, std::optional<std::string>>> calls;

  Nevo::KidsUrlApi::DoneCallback<T> Callback() {
    return [this](std::optional<T> record, std::optional<std::string> error) {
      calls.emplace_back(std::move(record), std::move(error));
    };
  }
};

// A runtime and a caller, with the services' keys defined; no server. Tests that reach no
// server use it directly: a server that is stopped before its thread has begun listening
// would never stop.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { Nevo::DefineServiceConfigKeys(engine::Config::Global()); }

  void TearDown() override {
    // Closes the client's idle connections, so a server need not wait out their keep-alive.
    engine::NetworkThread::Shutdown();
    engine::Config::Global().Reset();
  }

  static void SetConfig(std::string_view key, std::string value) {
    ASSERT_TRUE(engine::Config::Global().Set(key, std::move(value)).ok()) << key;
  }

  // A base URL on 127.0.0.1 where nothing listens.
  static std::string NobodyListening() {
    return "https://127.0.0.1:" + std::to_string(net_test::UnusedPort()) + "/";
  }

  // Starts a routine the way a caller does; an empty one is a failure of the operation.
  engine::RoutineHandle Start(engine::Routine routine) {
    EXPECT_TRUE(routine.valid());
    return caller.StartRoutine(std::move(routine));
  }

  // Runs frames until `done` holds; bounded in wall time so a lost answer fails, not hangs.
  bool RunUntil(const std::function<bool()>& done) {
    return net_test::RunUntil(runtime, done, std::chrono::seconds(10));
  }

  // Starts `routine` and runs frames until it has ended.
  void RunToEnd(engine::Routine routine) {
    engine::RoutineHandle handle = Start(std::move(routine));
    ASSERT_TRUE(RunUntil([&] { return !handle.running(); }));
  }

  engine::Runtime runtime{engine::Runtime::Options{.manualClock = true}};
  Caller& caller = engine::SceneObject::Create("caller").AddComponent<Caller>();
};

// With a loopback HTTPS server that both base URLs point at. Every test of it sends at least
// one request to the server.
class EventServerTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    SetConfig("ca_file", server.certFile().string());
    SetConfig("event_server", server.url("/"));
    SetConfig("storage_host", server.url("/Kids/"));
  }

  // Answers `method` requests for `path` with `status` and `body`.
  void Answer(const std::string& method, const std::string& path, int status, std::string body) {
    server.On(method, path, [status, body](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/json");
    });
  }

  testing_support::HttpsServer server;
};

// The value of header `name` of a recorded request; none when absent.
inline std::optional<std::string> Header(const testing_support::RecordedRequest& request,
                                         const std::string& name) {
  auto found = request.headers.find(name);
  if (found == request.headers.end()) {
    return std::nullopt;
  }
  return found->second;
}

}  // namespace services_test
