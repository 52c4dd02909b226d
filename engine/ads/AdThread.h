#pragma once
// AdThread: the ad backend's own thread, as an ad SDK has one. It runs posted tasks one at a
// time, each once its delay has passed, in order of due time (ties in posting order). A task
// that throws is logged as an exception and the thread goes on. Stop() drops the tasks that
// have not run and joins the thread; tasks posted afterwards are dropped.
//
// Any thread, except that Stop() and the destructor must not run on the ad thread itself
// (refused with a logged error: a thread cannot join itself).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class AdThread {
 public:
  using Task = std::function<void()>;
  using Clock = std::chrono::steady_clock;

  AdThread();
  ~AdThread();
  AdThread(const AdThread&) = delete;
  AdThread& operator=(const AdThread&) = delete;

  // Any thread. Runs `task` on the ad thread once `delay` has passed; false (task dropped)
  // after Stop().
  bool Post(Task task, Clock::duration delay = Clock::duration::zero());
  // Any thread. True on the ad thread.
  bool IsCurrent() const { return std::this_thread::get_id() == _id; }
  // Any thread but the ad thread. Drops pending tasks and joins; later calls do nothing.
  void Stop();

 private:
  struct Pending {
    Clock::time_point due;
    uint64_t order = 0;
    Task task;
  };

  void Run();
  // Waits for the next due task; false once stopping.
  bool NextTask(Task& task);

  std::mutex _mutex;  // guards _pending, _nextOrder and _stopping
  std::condition_variable _changed;
  std::vector<Pending> _pending;  // a heap ordered by (due, order), earliest on top
  uint64_t _nextOrder = 0;
  bool _stopping = false;
  std::thread _thread;
  std::thread::id _id;  // written before the thread starts, read only afterwards
};

}  // namespace engine
