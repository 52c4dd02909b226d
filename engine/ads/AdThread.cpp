#include "engine/ads/AdThread.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"

namespace engine {

namespace {

// std::push_heap keeps the largest on top; "larger" here is "due earlier".
bool DueLater(const auto& a, const auto& b) {
  return a.due != b.due ? a.due > b.due : a.order > b.order;
}

}  // namespace

AdThread::AdThread() {
  // The id is known before any other thread can ask IsCurrent(): the thread waits for it.
  std::unique_lock lock(_mutex);
  _thread = std::thread([this] { Run(); });
  _id = _thread.get_id();
}

AdThread::~AdThread() { Stop(); }

bool AdThread::Post(Task task, Clock::duration delay) {
  {
    std::lock_guard lock(_mutex);
    if (_stopping) {
      return false;
    }
    _pending.push_back(Pending{Clock::now() + delay, _nextOrder++, std::move(task)});
    std::push_heap(_pending.begin(), _pending.end(), DueLater<Pending, Pending>);
  }
  _changed.notify_one();
  return true;
}

void AdThread::Stop() {
  if (IsCurrent()) {
    Log::Error("AdThread: Stop() called on the ad thread itself; refused");
    return;
  }
  std::vector<Pending> dropped;
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
    dropped.swap(_pending);
  }
  _changed.notify_one();
  if (_thread.joinable()) {
    _thread.join();
  }
  // `dropped` goes here, outside the lock: its tasks' captures may release ad objects.
}

bool AdThread::NextTask(Task& task) {
  std::unique_lock lock(_mutex);
  for (;;) {
    if (_stopping) {
      return false;
    }
    if (_pending.empty()) {
      _changed.wait(lock);
      continue;
    }
    Clock::time_point due = _pending.front().due;
    if (Clock::now() < due) {
      _changed.wait_until(lock, due);
      continue;
    }
    std::pop_heap(_pending.begin(), _pending.end(), DueLater<Pending, Pending>);
    task = std::move(_pending.back().task);
    _pending.pop_back();
    return true;
  }
}

void AdThread::Run() {
  { std::lock_guard lock(_mutex); }  // the constructor has stored _id
  Task task;
  while (NextTask(task)) {
    try {
      task();
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
    task = nullptr;  // its captures go before the next wait
  }
}

}  // namespace engine
