/*
 * Passes frames between threads through a bounded deque, with one mutex for the state and one
 * condition variable for every wait. Changes are made under the lock and announced once it is
 * released.
 */
#include "engine/media/FrameQueue.h"

#include <algorithm>

namespace engine {

FrameQueue::FrameQueue(size_t capacity) : _capacity(capacity) {}

bool FrameQueue::Push(DecodedFrame frame) {
  {
    std::unique_lock lock(_mutex);
    auto stale = [&] { return frame.serial < _oldestSerial; };
    _changed.wait(lock, [&] { return _aborted || stale() || _items.size() < _capacity; });
    if (_aborted) {
      return false;
    }
    if (stale()) {
      return true;  // freed outside the lock, with `frame`
    }
    _items.push_back(std::move(frame));
  }
  // Pushers and WaitForCount callers wait on the same _changed, so waking just one could pick a
  // thread whose condition still fails.
  _changed.notify_all();
  return true;
}

std::optional<FrameInfo> FrameQueue::Peek(size_t position) const {
  std::lock_guard lock(_mutex);
  if (position >= _items.size()) {
    return std::nullopt;
  }
  const DecodedFrame& item = _items[position];
  return FrameInfo{item.serial, item.time, item.index, item.end, item.error};
}

DecodedFrame FrameQueue::Pop() {
  DecodedFrame item;
  {
    std::lock_guard lock(_mutex);
    if (_items.empty()) {
      return item;
    }
    item = std::move(_items.front());
    _items.pop_front();
  }
  _changed.notify_all();
  return item;
}

void FrameQueue::Clear(int serial) {
  // Declared outside the locked block, so the frames are freed after the mutex is released.
  std::deque<DecodedFrame> dropped;
  {
    std::lock_guard lock(_mutex);
    dropped.swap(_items);
    // Clear(5) followed by Clear(3) keeps the limit at 5, so serial 4 stays refused.
    _oldestSerial = std::max(_oldestSerial, serial);
  }
  _changed.notify_all();
}

bool FrameQueue::WaitForCount(size_t count, std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(_mutex);
  // A count above _capacity is never reached, so such a wait lasts until the deadline or an abort.
  _changed.wait_until(lock, deadline, [&] { return _aborted || _items.size() >= count; });
  return !_aborted && _items.size() >= count;
}

void FrameQueue::Abort() {
  std::deque<DecodedFrame> dropped;
  {
    std::lock_guard lock(_mutex);
    _aborted = true;
    dropped.swap(_items);
  }
  _changed.notify_all();
}

size_t FrameQueue::size() const {
  std::lock_guard lock(_mutex);
  return _items.size();
}

}  // namespace engine
