// The engine's one notification mechanism (engine/core/Signal.h): the order of calls, what a
// connection made or ended during an emission does, owners that die, exceptions, a signal that
// dies inside its own emission, and copies. The events built on it (UI events, the player's
// events, the video manager's observers, finished operations) rely on exactly these rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Signal.h"

namespace {

using engine::ConnectionId;
using engine::Signal;
using engine::Subscription;
using Calls = std::vector<std::string>;

TEST(SignalTest, ConnectionsAreCalledInOrderAndEachKindEndsItsOwnWay) {
  Signal<int> signal;
  Calls calls;
  auto life = std::make_shared<int>(0);
  Subscription scoped = signal.Subscribe([&](int n) { calls.push_back("scoped " + std::to_string(n)); });
  ConnectionId plain = signal.Connect([&](int n) { calls.push_back("plain " + std::to_string(n)); });
  signal.sink().Connect(std::weak_ptr<const void>(life), [&](int n) { calls.push_back("bound " + std::to_string(n)); });
  EXPECT_EQ(signal.Connect(nullptr), 0u) << "an empty handler is refused";
  signal.Emit(1);
  EXPECT_EQ(calls, (Calls{"scoped 1", "plain 1", "bound 1"}));

  calls.clear();
  scoped.Reset();
  EXPECT_TRUE(signal.Disconnect(plain));
  EXPECT_FALSE(signal.Disconnect(plain)) << "already ended";
  life.reset();
  signal.Emit(2);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(signal.connectionCount(), 0u);
}

// One rule for every way a connection ends during an emission: it is not called from then on,
// not even later in that emission; a connection made during one is called from the next.
TEST(SignalTest, DuringAnEmissionEndingCountsAtOnceAndConnectingFromTheNext) {
  engine::Runtime runtime{engine::Runtime::Options{.manualClock = true}};
  struct Case {
    const char* how;
    std::function<void()> end;
  };
  Signal<> signal;
  Calls calls;
  Subscription scoped;
  ConnectionId plain = 0;
  auto life = std::make_shared<int>(0);
  for (const Case& c : {Case{"reset", [&] { scoped.Reset(); }}, Case{"disconnected", [&] { signal.Disconnect(plain); }},
                        Case{"owner's life gone", [&] { life.reset(); }},
                        Case{"all disconnected", [&] { signal.DisconnectAll(); }}}) {
    SCOPED_TRACE(c.how);
    calls.clear();
    signal.DisconnectAll();
    life = std::make_shared<int>(0);
    signal.Connect([&] {
      calls.push_back("first");
      c.end();
      signal.Connect([&] { calls.push_back("added"); });
    });
    scoped = signal.Subscribe([&] { calls.push_back("later"); });
    plain = signal.Connect([&] { calls.push_back("later"); });
    signal.sink().Connect(std::weak_ptr<const void>(life), [&] { calls.push_back("later"); });
    signal.Emit();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "added"), 0) << "made during the emission";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "later"), std::string(c.how) == "all disconnected" ? 0 : 2);
  }
  // An engine object's connection ends when the object is destroyed, not before.
  engine::SceneObject& owner = engine::SceneObject::Create("owner");
  calls.clear();
  signal.DisconnectAll();
  signal.Connect(owner, [&] { calls.push_back("owner"); });
  engine::SceneObject::Destroy(owner);
  signal.Emit();
  runtime.Step(0);
  signal.Emit();
  EXPECT_EQ(calls, (Calls{"owner"}));
}

TEST(SignalTest, AHandlerThatThrowsIsLoggedAndTheOthersAreStillCalled) {
  engine::LogCapture log;
  Signal<> signal;
  Calls calls;
  signal.Connect([] { throw std::runtime_error("handler failed"); });
  signal.Connect([] { throw 7; });
  signal.Connect([&] { calls.push_back("after"); });
  EXPECT_NO_THROW(signal.Emit());
  EXPECT_EQ(calls, (Calls{"after"}));
  EXPECT_TRUE(log.ContainsPart("handler failed"));
  EXPECT_EQ(log.Entries().size(), 2u) << "both throws are logged";
}

TEST(SignalTest, ASignalDestroyedByItsHandlerCallsNoOneAfterAndItsSubscriptionsOutliveIt) {
  auto signal = std::make_optional<Signal<>>();
  Calls calls;
  signal->Connect([&] {
    calls.push_back("destroys");
    signal.reset();
  });
  Subscription later = signal->Subscribe([&] { calls.push_back("after the destroyer"); });
  signal->Emit();
  EXPECT_EQ(calls, (Calls{"destroys"}));
  later.Reset();  // its signal is gone: nothing happens
  EXPECT_FALSE(later.active());
}

TEST(SignalTest, ACopyHasItsOwnConnectionsAndTheSubscriptionsStayWithTheOriginal) {
  Signal<> original;
  Calls calls;
  Subscription scoped = original.Subscribe([&] { calls.push_back("shared handler"); });
  Signal<> copy = original;
  scoped.Reset();
  original.Emit();
  copy.Emit();
  EXPECT_EQ(calls, (Calls{"shared handler"})) << "only the copy still has it";
  EXPECT_EQ(copy.connections(), (std::vector<ConnectionId>{1})) << "the same id";
}

// Finished operations run their handlers once, in order; a handler may wait again.
TEST(SignalTest, AnOperationRunsItsCompletedHandlersOnceAndAHandlerMayWaitAgain) {
  engine::AsyncOperation operation;
  Calls calls;
  operation.OnCompleted([&] {
    calls.push_back("first");
    operation.Reset();
    operation.OnCompleted([&] { calls.push_back("second round"); });
  });
  operation.OnCompleted([&] { calls.push_back("second"); });
  operation.Complete();
  EXPECT_EQ(calls, (Calls{"first", "second"}));
  EXPECT_FALSE(operation.isDone()) << "reset by its handler";
  operation.Complete();
  operation.Complete();
  EXPECT_EQ(calls, (Calls{"first", "second", "second round"}));
  operation.OnCompleted([&] { calls.push_back("late"); });
  EXPECT_EQ(calls.back(), "late") << "done already: at once";
}

}  // namespace
