#pragma once
// An operation that finishes later on the main thread (a web request, a background load).
// A routine can wait for it with `co_await operation;`. Its completed handlers are connections
// of an engine::Signal (engine/core/Signal.h), with its rules for order and exceptions.

#include <functional>

#include "engine/core/Signal.h"

namespace engine {

class AsyncOperation {
 public:
  // Main thread only. True once Complete() has run.
  bool isDone() const { return _done; }
  // Main thread only. Marks the operation done and runs the completed handlers once, in the
  // order they were added; later calls do nothing. A handler added while they run runs at once.
  void Complete() {
    if (_done) {
      return;
    }
    _done = true;
    // Taken out before they run: a handler may Reset and wait again, for the next completion.
    Signal<> handlers = _completed;
    _completed.DisconnectAll();
    handlers.Emit();
  }
  // Main thread only. Runs `handler` when the operation completes (at once when it already has).
  void OnCompleted(std::function<void()> handler) {
    if (_done) {
      handler();
    } else {
      _completed.Connect(std::move(handler));
    }
  }
  // Main thread only. Makes the operation reusable (a request sent again).
  void Reset() {
    _done = false;
    _completed.DisconnectAll();
  }

 private:
  bool _done = false;
  Signal<> _completed;
};

}  // namespace engine
