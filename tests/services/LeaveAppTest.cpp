// The one way out of the app: an action runs only after the registered gate lets it, never
// when the gate is on and there is none, at once when the configuration turns the gate off; and
// a page that cannot be opened (the launcher cannot start, or exits with an error later, on its
// own thread) reaches the gate's message on the main thread.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Config.h"
#include "engine/platform/Platform.h"
#include "engine/platform/XdgUrlOpener.h"
#include "services/AdsConfigKeys.h"
#include "services/LeaveApp.h"
#include "support/FramePump.h"
#include "support/TempDir.h"

namespace {

using UXUI::LeaveApp;

// A gate that keeps what it was asked, to let it through when the test says, and counts the
// failure messages, each with the thread it came on.
class HeldGate : public engine::Behaviour, public LeaveApp::Gate {
 public:
  std::vector<std::function<void()>> asked;
  std::vector<std::thread::id> failures;
  void Ask(std::function<void()> go) override { asked.push_back(std::move(go)); }
  void ShowOpenFailed() override { failures.push_back(std::this_thread::get_id()); }

 protected:
  void Awake() override { LeaveApp::Register(*this); }
  void OnDestroy() override { LeaveApp::Unregister(*this); }
};

class LeaveAppTest : public ::testing::Test {
 protected:
  LeaveAppTest() { UXUI::DefineAdsConfigKeys(engine::Config::Global()); }
  ~LeaveAppTest() override { engine::Config::Global().Reset(); }

  std::string Launcher(const std::string& body) {
    auto path = dir / "launcher";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
  }
  bool RunUntil(const std::function<bool()>& done) {
    return testing_support::PumpUntil(runtime, done, [&] { runtime.Step(1.0 / 30); }, std::chrono::seconds(10));
  }

  testing_support::TempDir dir;
  engine::LogCapture log;
  engine::Runtime runtime{engine::Runtime::Options{.manualClock = true}};
};

TEST_F(LeaveAppTest, AnActionWaitsForTheGateAndIsRefusedWithoutOne) {
  int gone = 0;
  LeaveApp::Leave("test", [&] { ++gone; });
  EXPECT_EQ(gone, 0) << "no gate, nothing leaves";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "test: the grown-ups' gate is on but this scene has none; nothing opens"));

  engine::SceneObject& object = engine::SceneObject::Create("gate");
  auto& gate = object.AddComponent<HeldGate>();
  LeaveApp::Leave("test", [&] { ++gone; });
  ASSERT_EQ(gate.asked.size(), 1u);
  EXPECT_EQ(gone, 0);
  gate.asked.front()();
  EXPECT_EQ(gone, 1);

  engine::SceneObject::Destroy(object);
  runtime.Step(1.0 / 30);
  LeaveApp::Leave("test", [&] { ++gone; });
  EXPECT_EQ(gone, 1) << "a destroyed gate lets nothing through";

  ASSERT_TRUE(engine::Config::Global().Set("parent_gate", false).ok());
  LeaveApp::Leave("test", [&] { ++gone; });
  EXPECT_EQ(gone, 2) << "switched off, at once";
}

TEST_F(LeaveAppTest, AFailedOpeningReachesTheGatesMessageOnTheMainThread) {
  auto& gate = engine::SceneObject::Create("gate").AddComponent<HeldGate>();
  const auto main = std::this_thread::get_id();
  struct Case {
    std::string program;
    bool startsAtOnce;
  };
  const Case cases[] = {
      {(dir / "missing").string(), false},  // cannot start: told at once
      {Launcher("exit 4"), true},           // starts, then fails on the waiter thread
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    engine::XdgUrlOpener opener(c.program);
    engine::Platform::Override fakes({.urlOpener = &opener});
    gate.failures.clear();
    EXPECT_EQ(LeaveApp::OpenURL("https://example.com/page"), c.startsAtOnce);
    opener.WaitForChildren();
    ASSERT_TRUE(RunUntil([&] { return !gate.failures.empty(); }));
    EXPECT_EQ(gate.failures, std::vector<std::thread::id>{main});
  }

  engine::XdgUrlOpener fine(Launcher("exit 0"));
  engine::Platform::Override fakes({.urlOpener = &fine});
  gate.failures.clear();
  EXPECT_TRUE(LeaveApp::OpenURL("https://example.com/page"));
  fine.WaitForChildren();
  for (int frame = 0; frame < 3; ++frame) {
    runtime.Step(1.0 / 30);
  }
  EXPECT_TRUE(gate.failures.empty());
}

}  // namespace
