/*
 * Runs submitted tasks on a fixed set of threads that share one queue under one mutex. Submit
 * wakes a worker, which takes the front task, runs it unlocked and signals WaitIdle once nothing
 * is queued or running. The destructor lets the queue drain before it joins.
 */
#include "engine/core/ThreadPool.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

ThreadPool::ThreadPool(size_t threads) {
  if (threads == 0) {
    unsigned cores = std::thread::hardware_concurrency();
    // With 8 cores this gives 7 workers; a count of 1, or 0 for unknown, gives 1.
    threads = cores > 1 ? cores - 1 : 1;
  }
  _workers.reserve(threads);
  for (size_t i = 0; i < threads; ++i) {
    _workers.emplace_back([this] { WorkerLoop(); });
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _taskReady.notify_all();
  for (auto& worker : _workers) {
    worker.join();
  }
}

void ThreadPool::Submit(Task task) {
  {
    std::lock_guard lock(_mutex);
    _tasks.push_back(std::move(task));
  }
  _taskReady.notify_one();
}

void ThreadPool::WaitIdle() {
  std::unique_lock lock(_mutex);
  _idle.wait(lock, [&] { return _tasks.empty() && _running == 0; });
}

bool ThreadPool::IsWorkerThread() const {
  auto id = std::this_thread::get_id();
  return std::any_of(_workers.begin(), _workers.end(), [&](auto& w) { return w.get_id() == id; });
}

void ThreadPool::WorkerLoop() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _taskReady.wait(lock, [&] { return _stopping || !_tasks.empty(); });
    if (_tasks.empty()) {
      return;  // stopping and drained
    }
    Task task = std::move(_tasks.front());
    _tasks.pop_front();
    // Counted under the same lock as the pop, so WaitIdle cannot see an empty queue while this
    // task has yet to run.
    ++_running;
    lock.unlock();
    try {
      task();
    } catch (...) {
      Log::Exception(std::current_exception());
    }
    task = nullptr;  // release captures outside the lock
    lock.lock();
    --_running;
    if (_tasks.empty() && _running == 0) {
      _idle.notify_all();
    }
  }
}

ThreadPool& ThreadPool::Shared() {
  static ThreadPool pool;
  return pool;
}

}  // namespace engine
