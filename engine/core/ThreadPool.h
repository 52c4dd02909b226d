#pragma once
// A fixed pool of worker threads for background work (file tasks). Tasks run in submission
// order as workers free up; a task that throws is logged and the worker goes on.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class ThreadPool {
 public:
  using Task = std::function<void()>;

  // `threads` 0 means cores − 1, at least 1.
  explicit ThreadPool(size_t threads = 0);
  // Runs every task already submitted, then joins the workers.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Any thread. Queues a task; it never runs on the calling thread.
  void Submit(Task task);
  // Any thread but a worker. Blocks until no task is queued or running.
  void WaitIdle();
  size_t ThreadCount() const { return _workers.size(); }
  // True on one of this pool's workers.
  bool IsWorkerThread() const;

  // The process-wide pool used by the engine's background tasks; created on first use.
  static ThreadPool& Shared();

 private:
  void WorkerLoop();

  std::mutex _mutex;  // guards _tasks, _running and _stopping
  std::condition_variable _taskReady;
  std::condition_variable _idle;
  std::deque<Task> _tasks;
  size_t _running = 0;
  bool _stopping = false;
  std::vector<std::thread> _workers;
};

}  // namespace engine
