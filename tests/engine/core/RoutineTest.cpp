// Routines on a manual clock: waits, children, ownership and the g++ 12 pitfalls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Runs coroutines through StartRoutine on a host behaviour and moves a manual clock by hand, so a
// test fixes how many frames pass and how long they last. The Routine functions record their
// progress through pointers, mostly into the fixture's trace, and the tests compare that record
// with the expected order. A routine runs inside StartRoutine up to its first wait and continues
// only during later steps, so checks made before the first step see just that opening part. The
// objects behind the pointers must outlive the last resume of the routine using them.
class Host : public Behaviour {};

class RoutineTest : public ::testing::Test {
 protected:
  Host& NewHost() { return SceneObject::Create("host").AddComponent<Host>(); }
  Runtime runtime{Runtime::Options{.manualClock = true}};
  std::vector<std::string> trace;
};

Routine Frames(std::vector<std::string>* trace) {
  trace->push_back("begin");
  co_await NextFrame();
  trace->push_back("frame " + std::to_string(Time::frameCount()));
  co_await NextFrame();
  trace->push_back("frame " + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, RunsAtOnceUntilTheFirstWaitThenOncePerFrame) {
  auto handle = NewHost().StartRoutine(Frames(&trace));
  EXPECT_EQ(trace, (std::vector<std::string>{"begin"}));
  // The first step gives "frame 1" and the second "frame 2", which ends the routine. The third has
  // nothing left to resume and shows that an ended routine adds no more entries.
  runtime.StepFrames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"begin", "frame 1", "frame 2"}));
  EXPECT_FALSE(handle.running());
  EXPECT_EQ(runtime.Routines().Count(), 0u);
}

Routine Seconds(std::vector<std::string>* trace) {
  co_await WaitSeconds(1.0);
  // to_string rounds to six decimals before the cut, so a sum of four 0.3 steps gives "1.200000"
  // and then "1.2" even if the double is a hair off.
  trace->push_back("after " + std::to_string(Time::time()).substr(0, 3));
}

TEST_F(RoutineTest, WaitSecondsUsesGameTime) {
  NewHost().StartRoutine(Seconds(&trace));
  runtime.StepFrames(3, 0.3);
  EXPECT_TRUE(trace.empty()) << "only 0.9 s have passed";
  // The fourth step brings game time from 0.9 to 1.2, the first frame at or past 1.0. The wait
  // ends on a frame, not at the exact second, hence "after 1.2".
  runtime.Step(0.3);
  EXPECT_EQ(trace, (std::vector<std::string>{"after 1.2"}));
}

Routine Until(bool* flag, std::vector<std::string>* trace) {
  // The condition is named before the co_await (g++ 12 destroys a temporary lambda twice).
  auto isSet = [flag] { return *flag; };
  co_await WaitUntil(isSet);
  trace->push_back("set");
}

TEST_F(RoutineTest, WaitUntilChecksOncePerFrame) {
  bool flag = false;
  NewHost().StartRoutine(Until(&flag, &trace));
  runtime.StepFrames(2);
  EXPECT_TRUE(trace.empty());
  // Setting the flag resumes nothing by itself; the condition is read again during the next step.
  flag = true;
  runtime.Step(0.016);
  EXPECT_EQ(trace.size(), 1u);
}

// The name is taken by value so that the coroutine frame owns it. In Parent the temporary made
// from "second" is gone before that child is awaited, so a reference parameter would dangle.
Routine Child(std::vector<std::string>* trace, std::string name) {
  trace->push_back(name + " start");
  co_await NextFrame();
  trace->push_back(name + " end");
}

Routine Parent(std::vector<std::string>* trace) {
  trace->push_back("parent start");
  co_await Child(trace, "child");
  trace->push_back("parent after child");
  auto second = Child(trace, "second");
  co_await second;
  trace->push_back("parent end");
}

TEST_F(RoutineTest, ChildRoutineRunsAtOnceAndResumesTheParentWhenItEnds) {
  NewHost().StartRoutine(Parent(&trace));
  EXPECT_EQ(trace, (std::vector<std::string>{"parent start", "child start"}));
  // Step 1 ends "child", resumes the parent and starts "second", all in the same frame. Step 2
  // ends "second" and then the parent, so two child waits cost exactly two frames.
  runtime.StepFrames(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"parent start", "child start", "child end", "parent after child",
                                             "second start", "second end", "parent end"}));
}

// Counts down through nested awaits and suspends for no frame: depth 0 adds one and returns, then
// every level above it finishes in turn.
Routine Deep(int depth, int* reached) {
  if (depth == 0) {
    *reached += 1;
    co_return;
  }
  co_await Deep(depth - 1, reached);
}

TEST_F(RoutineTest, LongChainsOfChildrenDoNotGrowTheStack) {
  int reached = 0;
  // Starts 20001 nested routines and steps no frame, so the whole chain must begin and unwind
  // inside this call. If awaiting or finishing a child nested native calls, this depth could
  // exhaust the stack.
  NewHost().StartRoutine(Deep(20000, &reached));
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(runtime.Routines().Count(), 0u);
}

// Raises the shared counter while it lives. As a local of Forever it shows how many coroutine
// frames have entered their body and not yet been destroyed.
struct Probe {
  explicit Probe(std::shared_ptr<int> alive) : _alive(std::move(alive)) { ++*_alive; }
  ~Probe() { --*_alive; }
  std::shared_ptr<int> _alive;
};

// The loop has no exit, so the destructor of probe can run only when the suspended frame itself is
// destroyed.
Routine Forever(std::shared_ptr<int> alive) {
  Probe probe(alive);
  for (;;) {
    co_await NextFrame();
  }
}

TEST_F(RoutineTest, EndsWhenItsOwnerIsDestroyedOrSwitchedOff) {
  auto alive = std::make_shared<int>(0);
  auto& host = NewHost();
  host.StartRoutine(Forever(alive));
  host.StartRoutine(Forever(alive));
  EXPECT_EQ(*alive, 2);
  runtime.StepFrames(2);
  SceneObject::Destroy(host.sceneObject());
  // Destroy takes effect at the end of a frame, so a step is needed before the counter can be
  // checked. Switching the object off, further down, ends its routines at once and needs none.
  runtime.Step(0.016);
  EXPECT_EQ(*alive, 0) << "the routines' frames and locals are gone";
  EXPECT_EQ(runtime.Routines().Count(), 0u);

  auto& other = NewHost();
  other.StartRoutine(Forever(alive));
  other.sceneObject().SetActive(false);
  EXPECT_EQ(*alive, 0);
  LogCapture log;
  EXPECT_FALSE(other.StartRoutine(Forever(alive)).valid()) << "refused on an inactive object";
  EXPECT_EQ(*alive, 0);
  EXPECT_TRUE(log.ContainsPart("inactive"));
}

Routine StopsItself(Host* host, std::vector<std::string>* trace) {
  co_await NextFrame();
  host->StopAllRoutines();
  trace->push_back("after stop");  // still runs to the next wait; the frame dies afterwards
  co_await NextFrame();
  trace->push_back("never");
}

TEST_F(RoutineTest, ARoutineCanStopItself) {
  auto& host = NewHost();
  host.StartRoutine(StopsItself(&host, &trace));
  // Step 1 resumes the routine, which stops itself and still records "after stop". The other two
  // steps would bring out "never" if the stopped routine were still scheduled.
  runtime.StepFrames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"after stop"}));
}

Routine Throws() {
  // Waiting first makes the exception leave a resumed routine during a step, not the StartRoutine
  // call.
  co_await NextFrame();
  throw std::runtime_error("routine failed");
}

Routine CatchesChild(std::vector<std::string>* trace) {
  try {
    // The child's exception is rethrown from this co_await, so an ordinary try block around it
    // works. The same routine started without a parent has its exception logged instead.
    co_await Throws();
  } catch (const std::exception& e) {
    trace->push_back(std::string("caught ") + e.what());
  }
}

TEST_F(RoutineTest, ExceptionsAreLoggedOrReachTheParent) {
  LogCapture log;
  NewHost().StartRoutine(Throws());
  NewHost().StartRoutine(CatchesChild(&trace));
  runtime.StepFrames(2);
  EXPECT_TRUE(log.ContainsPart("routine failed"));
  EXPECT_EQ(trace, (std::vector<std::string>{"caught routine failed"}));
}

Routine AwaitOperation(AsyncOperation* operation, std::vector<std::string>* trace) {
  co_await *operation;
  trace->push_back("done at " + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, WaitsForAnAsyncOperationCompletedByAPostedEvent) {
  AsyncOperation operation;
  NewHost().StartRoutine(AwaitOperation(&operation, &trace));
  runtime.StepFrames(2);
  EXPECT_TRUE(trace.empty());
  std::thread worker([&] { runtime.Events().Post([&] { operation.Complete(); }); });
  // The worker only queues the action; operation.Complete() runs on the thread that calls Step.
  // Joining first makes sure the post is in the queue before that step, which is frame 3.
  worker.join();
  runtime.Step(0.016);  // step 2 completes it, step 4 resumes the routine
  EXPECT_EQ(trace, (std::vector<std::string>{"done at 3"}));
}

struct Braced {
  std::string text;
};

Routine TakesBraced(Braced value, std::vector<std::string>* trace) {
  co_await NextFrame();
  trace->push_back(value.text);
}

Routine PassesNamedAggregate(std::vector<std::string>* trace) {
  // The text must be heap-allocated: a parameter copy destroyed twice would then free the same
  // memory twice, while a short string might hide the mistake.
  Braced named{"a string long enough to live on the heap, not in the small buffer"};
  co_await TakesBraced(named, trace);
  std::string captured = "captured by copy and long enough to allocate on the heap";
  auto condition = [captured] { return !captured.empty(); };
  co_await WaitUntil(condition);
  trace->push_back("done");
}

TEST_F(RoutineTest, NamedAggregatesAndCopyingLambdasSurviveCoAwait) {
  NewHost().StartRoutine(PassesNamedAggregate(&trace));
  runtime.StepFrames(3);
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[1], "done");
}

TEST_F(RoutineTest, WaitingOnAStartedRoutineHandle) {
  auto& host = NewHost();
  auto first = host.StartRoutine(Child(&trace, "first"));
  // The lambda captures nothing and takes the handle and the trace as parameters. Parameters are
  // copied into the coroutine frame, but captures stay in the lambda object and could be gone when
  // the routine resumes.
  auto waiter = [](RoutineHandle handle, std::vector<std::string>* out) -> Routine {
    co_await handle;
    out->push_back("waiter");
  };
  host.StartRoutine(waiter(first, &trace));
  runtime.StepFrames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"first start", "first end", "waiter"}));
}

}  // namespace
