#pragma once
// The engine's cross-thread queue into the main thread. Worker threads post actions; the
// runtime delivers them on the main thread, in posting order, in step 2 of every frame.
//
// Which queue to post to (there are two, one for each side of the engine's line):
//   - Engine code (engine/: decoder and demux threads, the network thread, loaders) posts here.
//     Delivered in step 2, before any component's Update; a post wakes a sleeping main loop at
//     once. Use poster() when the queue may be gone by the time the worker finishes.
//   - Code above the engine (foundation/, video/, services/, screens/) that hands the result of
//     a thread-pool task to the main thread uses UXUtil::MainThreadInvoke
//     (foundation/MainThreadInvoke.h), the app's named queue: its Add wakes the loop, and its
//     component's Update runs the action in step 3 of that frame.
//   The ad SDK's closed event is the one notification that runs on its own thread instead
//   (engine/ads/AdEvent.h); nothing else calls main-thread code from another thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace engine {

class EventQueue {
 public:
  using Action = std::function<void()>;

  // A way to post into a queue that may go away first (a worker thread's result arriving after
  // the runtime ended): posts after the queue is gone are dropped. Any thread.
  class Poster {
   public:
    // False (and `action` dropped) when the queue is gone.
    bool Post(Action action);

   private:
    friend class EventQueue;
    std::mutex _mutex;  // guards _queue
    EventQueue* _queue = nullptr;
  };

  EventQueue();
  ~EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Any thread. The queue's poster; it outlives the queue safely.
  std::shared_ptr<Poster> poster() const { return _poster; }

  // Any thread. Queues `action` and wakes a main loop that is waiting.
  void Post(Action action);
  // Main thread only. Runs every action posted before this call, in posting order; actions
  // posted while it runs wait for the next call. An action that throws is logged and the
  // remaining ones still run.
  void Deliver();
  // Main thread only. Waits until an action is posted, `Wake()` is called or `deadline` passes.
  void WaitUntil(std::chrono::steady_clock::time_point deadline);
  // Any thread. Ends a current or the next WaitUntil early.
  void Wake();
  // Any thread. Number of actions waiting.
  size_t Pending() const;
  // Main thread. Also called (on the posting thread) after every Post and Wake, so a main loop
  // that waits on something else — the window system's event queue — is woken too.
  void SetWakeHook(std::function<void()> hook);

 private:
  std::shared_ptr<Poster> _poster;
  mutable std::mutex _mutex;  // guards _actions and _woken
  std::condition_variable _changed;
  std::deque<Action> _actions;
  bool _woken = false;
  std::function<void()> _wakeHook;  // guarded by _mutex
};

}  // namespace engine
