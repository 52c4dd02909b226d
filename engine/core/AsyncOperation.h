#pragma once
// An operation that finishes later on the main thread (a web request, a background load).
// A routine can wait for it with `co_await operation;`.

#include <functional>
#include <vector>

namespace engine {

class AsyncOperation {
 public:
  // Main thread only. True once Complete() has run.
  bool isDone() const { return _done; }
  // Main thread only. Marks the operation done and runs the completed handlers once, in the
  // order they were added; later calls do nothing.
  void Complete() {
    if (_done) {
      return;
    }
    _done = true;
    auto handlers = std::move(_completed);
    _completed.clear();
    for (auto& handler : handlers) {
      handler();
    }
  }
  // Main thread only. Runs `handler` when the operation completes (at once when it already has).
  void OnCompleted(std::function<void()> handler) {
    if (_done) {
      handler();
    } else {
      _completed.push_back(std::move(handler));
    }
  }
  // Main thread only. Makes the operation reusable (a request sent again).
  void Reset() {
    _done = false;
    _completed.clear();
  }

 private:
  bool _done = false;
  std::vector<std::function<void()>> _completed;
};

}  // namespace engine
