#pragma once
// Routines: C++20 coroutines that a behaviour starts and the runtime resumes once per frame.
//
//   Routine Blink(Image* image) {
//     for (;;) {
//       co_await WaitSeconds(0.5);
//       ...
//     }
//   }
//   StartRoutine(Blink(&image));
//
// Waits: `co_await NextFrame();`, `co_await WaitSeconds(s);` (game time), `co_await
// WaitUntil(condition);`, `co_await WaitWhile(condition);`, `co_await operation;` (an
// AsyncOperation such as a web request), `co_await ChildRoutine(...);` (runs the child at once
// until its first wait and resumes the parent when it ends), `co_await handle;` (a routine
// started elsewhere, until it ends).
//
// A routine belongs to the behaviour that started it and ends (its frame destroyed, locals
// destructed) when that behaviour's object is switched off or destroyed. An exception that
// leaves a routine is logged and ends it; one that leaves a child is rethrown in the parent at
// its co_await.
//
// g++ 12: do not build an aggregate with braces, or a lambda that captures by copy, inside a
// co_await expression (it is destroyed twice); name it first. A lambda coroutine that captures
// dangles once the lambda is gone; pass state as by-value parameters instead.
// Main thread only.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class AsyncOperation;

// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { None, NextFrame, Seconds, Condition, Operation, Child };
  Kind kind = Kind::None;
  uint64_t afterFrame = 0;     // NextFrame: ready in a frame with a greater count
  double until = 0;            // Seconds: game time (seconds) at which it is ready
  std::function<bool()> condition;
  const AsyncOperation* operation = nullptr;
  std::coroutine_handle<> child;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr exception;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : _handle(handle) {}
  Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  ~Routine();

  bool valid() const { return static_cast<bool>(_handle); }
  bool done() const { return !_handle || _handle.done(); }
  Handle handle() const { return _handle; }

  // Awaiting a routine runs it as a child of the awaiting one.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    void await_suspend(Handle parent) noexcept;
    void await_resume() const;
  };
  ChildAwaiter operator co_await() const& noexcept { return ChildAwaiter{_handle}; }

 private:
  Handle _handle;
};

// Shared status of a started routine.
struct RoutineStatus {
  bool finished = false;
  bool stopRequested = false;
};

// Refers to a started routine; empty when the start was refused.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineStatus> status) : _status(std::move(status)) {}
  bool valid() const { return static_cast<bool>(_status); }
  bool running() const { return _status && !_status->finished; }
  const std::shared_ptr<RoutineStatus>& status() const { return _status; }

  struct Awaiter {
    std::shared_ptr<RoutineStatus> status;
    bool await_ready() const noexcept { return !status || status->finished; }
    void await_suspend(Routine::Handle waiting) noexcept;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const noexcept { return Awaiter{_status}; }

 private:
  std::shared_ptr<RoutineStatus> _status;
};

// Resumes in the next frame.
class NextFrame {
 public:
  NextFrame() = default;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle waiting) const;
  void await_resume() const noexcept {}
};

// Resumes in the first frame at which `seconds` of game time have passed (at least one frame).
class WaitSeconds {
 public:
  explicit WaitSeconds(double seconds) : _seconds(seconds) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle waiting) const;
  void await_resume() const noexcept {}

 private:
  double _seconds;
};

// Resumes once `condition` is true; checked at once and then once per frame.
class WaitUntil {
 public:
  explicit WaitUntil(std::function<bool()> condition) : _condition(std::move(condition)) {}
  bool await_ready() const { return _condition(); }
  void await_suspend(Routine::Handle waiting);
  void await_resume() const noexcept {}

 private:
  std::function<bool()> _condition;
};

// Resumes once `condition` is false.
class WaitWhile {
 public:
  explicit WaitWhile(std::function<bool()> condition) : _condition(std::move(condition)) {}
  bool await_ready() const { return !_condition(); }
  void await_suspend(Routine::Handle waiting);
  void await_resume() const noexcept {}

 private:
  std::function<bool()> _condition;
};

// `co_await operation;` waits until an AsyncOperation is done.
class OperationAwaiter {
 public:
  explicit OperationAwaiter(const AsyncOperation& operation) : _operation(&operation) {}
  bool await_ready() const noexcept;
  void await_suspend(Routine::Handle waiting) const;
  void await_resume() const noexcept {}

 private:
  const AsyncOperation* _operation;
};
inline OperationAwaiter operator co_await(const AsyncOperation& operation) {
  return OperationAwaiter(operation);
}

class Behaviour;

// The runtime's list of started routines. Main thread only.
class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();

  // Starts `routine` for `owner` (may be null for engine-owned routines) and runs it until its
  // first wait.
  RoutineHandle Start(Behaviour* owner, Routine routine);
  void Stop(const RoutineHandle& handle);
  void StopAll(const Behaviour* owner);
  // Step 4: resumes every routine whose wait is over.
  void ResumeReady();
  // Seconds of game time until a routine may be ready: 0 for one waiting for the next frame,
  // a condition (polled every frame) or an operation already done; the rest of a WaitSeconds;
  // infinity when every routine waits for an unfinished operation (its completion is posted
  // to the main thread, which wakes the loop) or none runs.
  double NextDueIn() const;
  // Ends every routine (the runtime ending).
  void Clear();
  size_t Count() const;
  size_t CountFor(const Behaviour* owner) const;

 private:
  struct Entry;
  void Run(Entry& entry);
  bool Ready(const Entry& entry) const;
  void Finish(Entry& entry);
  void RemoveFinished();

  std::vector<std::unique_ptr<Entry>> _entries;
  Entry* _running = nullptr;
  bool _clearing = false;
};

}  // namespace engine
