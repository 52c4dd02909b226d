#pragma once
// FrameQueue: a few decoded pictures, in their native format, between the video decoder thread
// and the main thread, which shows them when they are due. Push waits while the queue is full,
// so the decoder runs at most `capacity` frames ahead. The decoder ends a stretch of frames
// with an end marker (no more frames of that serial). A seek clears the queue and from then on
// refuses items of older serials, so a picture the decoder was still finishing when the seek
// came never takes a place the seek's target needs. Abort wakes every waiter for good.
//
// Any thread (the decoder pushes, the main thread peeks and pops).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "engine/media/FfmpegSupport.h"

namespace engine {

struct DecodedFrame {
  FramePtr frame;     // nullptr for an end marker
  int serial = 0;
  double time = 0;    // seconds since the start of the video
  int64_t index = 0;  // frame number: time x frame rate, rounded
  bool end = false;   // end marker: the decoder has nothing after this
  int error = 0;      // end marker: the last decoding error (0: none)
};

// What Peek tells of a queued item, without taking it.
struct FrameInfo {
  int serial = 0;
  double time = 0;
  int64_t index = 0;
  bool end = false;
  int error = 0;
};

class FrameQueue {
 public:
  explicit FrameQueue(size_t capacity);

  // Any thread. Waits for room, then queues `frame`; false (frame dropped) once aborted. An item
  // of a serial older than the last Clear's is dropped at once (or as soon as that Clear comes
  // while it waits) and counts as pushed.
  bool Push(DecodedFrame frame);
  // Any thread. The item `position` places from the front, if there is one.
  std::optional<FrameInfo> Peek(size_t position = 0) const;
  // Any thread. Takes the front item; an empty DecodedFrame (end false, frame nullptr) when
  // there is none.
  DecodedFrame Pop();
  // Any thread. Drops every item (a seek to `serial`, not below any earlier Clear's) and every
  // later item of an older serial, and wakes the decoder.
  void Clear(int serial);
  // Any thread. Waits until at least `count` items are queued, the queue is aborted or
  // `deadline` passes; true when the items are there.
  bool WaitForCount(size_t count, std::chrono::steady_clock::time_point deadline) const;
  // Any thread. Ends every wait now and later; queued items are dropped.
  void Abort();
  size_t size() const;

 private:
  mutable std::mutex _mutex;  // guards _items, _oldestSerial and _aborted
  mutable std::condition_variable _changed;
  std::deque<DecodedFrame> _items;
  int _oldestSerial = 0;  // items of serials below this are stale
  bool _aborted = false;
  const size_t _capacity;
};

}  // namespace engine
