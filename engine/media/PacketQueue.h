#pragma once
// PacketQueue: compressed packets of one stream on their way from the demux thread to a
// decoder thread. Besides packets it carries two markers: Flush (a seek happened: the decoder
// forgets what it holds and starts the new serial, dropping what comes before `target`) and
// End (no more packets until the next seek). Every item is tagged with the serial that was
// current when it was put.
//
// Put never blocks: the demux thread bounds the queues itself by waiting while they hold
// enough (see full()), which keeps one stream's full queue from starving the other. Abort
// wakes a waiting Get for good.
//
// Any thread (one producer, one consumer).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "engine/media/FfmpegSupport.h"

namespace engine {

struct PacketItem {
  enum class Kind { Packet, Flush, End };
  Kind kind = Kind::Packet;
  PacketPtr packet;   // Kind::Packet only
  int serial = 0;
  double target = 0;    // Kind::Flush: seconds of the seek target
  double position = 0;  // Kind::Flush: seconds the demuxer seeked back to (at or before target)
};

class PacketQueue {
 public:
  // Counts as full from `enoughPackets` packets or `enoughBytes` bytes on.
  PacketQueue(size_t enoughPackets, size_t enoughBytes);

  // Any thread. Queues `packet` under the current serial.
  void Put(PacketPtr packet);
  // Any thread. Queues the end-of-stream marker.
  void PutEnd();
  // Any thread. Drops every queued item and queues a Flush marker that starts `serial`.
  void Flush(int serial, double target, double position);
  // Any thread. Waits for the next item; false once aborted.
  bool Get(PacketItem& item);
  // Any thread. Ends every wait now and later; queued packets are dropped.
  void Abort();

  bool full() const;
  size_t packets() const;
  size_t bytes() const;

 private:
  mutable std::mutex _mutex;  // guards every field below
  std::condition_variable _changed;
  std::deque<PacketItem> _items;
  size_t _packets = 0;
  size_t _bytes = 0;
  int _serial = 0;
  bool _aborted = false;
  const size_t _enoughPackets;
  const size_t _enoughBytes;
};

}  // namespace engine
