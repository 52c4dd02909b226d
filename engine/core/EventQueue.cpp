/*
 * Hands actions from posting threads to the caller of Deliver through a deque guarded by _mutex.
 * Post and Wake change state under that lock, then notify and run a copy of the hook after
 * releasing it. A Poster reaches the queue through a pointer that the destructor clears.
 */
#include "engine/core/EventQueue.h"

#include "engine/core/Log.h"

namespace engine {

EventQueue::EventQueue() : _poster(std::make_shared<Poster>()) { _poster->_queue = this; }

EventQueue::~EventQueue() {
  // Waits for a Poster::Post in progress, which holds this mutex while it uses the queue.
  std::lock_guard lock(_poster->_mutex);
  _poster->_queue = nullptr;
}

bool EventQueue::Poster::Post(Action action) {
  std::unique_lock lock(_mutex);
  if (!_queue) {
    lock.unlock();
    return false;  // `action` and its captures are released here, outside the lock
  }
  _queue->Post(std::move(action));
  return true;
}

void EventQueue::Post(Action action) {
  std::function<void()> hook;
  {
    std::lock_guard lock(_mutex);
    _actions.push_back(std::move(action));
    hook = _wakeHook;
  }
  _changed.notify_all();
  if (hook) {
    hook();
  }
}

void EventQueue::SetWakeHook(std::function<void()> hook) {
  std::lock_guard lock(_mutex);
  _wakeHook = std::move(hook);
}

void EventQueue::Deliver() {
  std::deque<Action> batch;
  {
    std::lock_guard lock(_mutex);
    // Swapping the batch out lets actions run unlocked, so they may call Post themselves.
    batch.swap(_actions);
    _woken = false;
  }
  for (auto& action : batch) {
    try {
      action();
    } catch (...) {
      Log::Exception(std::current_exception());
    }
  }
}

void EventQueue::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(_mutex);
  // The condition is tested before sleeping, so an earlier Post or Wake ends the wait at once.
  _changed.wait_until(lock, deadline, [&] { return !_actions.empty() || _woken; });
  _woken = false;
}

void EventQueue::Wake() {
  std::function<void()> hook;
  {
    std::lock_guard lock(_mutex);
    _woken = true;
    hook = _wakeHook;
  }
  _changed.notify_all();
  if (hook) {
    hook();
  }
}

size_t EventQueue::Pending() const {
  std::lock_guard lock(_mutex);
  return _actions.size();
}

}  // namespace engine
