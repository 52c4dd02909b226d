/*
 * Keeps packets and markers in one deque under one mutex, with running totals that count packets
 * but not markers. Put and PutEnd stamp items with the serial set by the last Flush; Get takes
 * them from the front and lowers the totals. Abort is final: nothing clears the flag.
 */
#include "engine/media/PacketQueue.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace engine {

PacketQueue::PacketQueue(size_t enoughPackets, size_t enoughBytes)
    : _enoughPackets(enoughPackets), _enoughBytes(enoughBytes) {}

void PacketQueue::Put(PacketPtr packet) {
  {
    std::lock_guard lock(_mutex);
    if (_aborted) {
      return;
    }
    ++_packets;
    // The size is read before the move below empties `packet`.
    _bytes += static_cast<size_t>(packet->size);
    _items.push_back({PacketItem::Kind::Packet, std::move(packet), _serial, 0, 0});
  }
  _changed.notify_one();
}

void PacketQueue::PutEnd() {
  {
    std::lock_guard lock(_mutex);
    _items.push_back({PacketItem::Kind::End, nullptr, _serial, 0, 0});
  }
  _changed.notify_one();
}

void PacketQueue::Flush(int serial, double target, double position) {
  {
    std::lock_guard lock(_mutex);
    _items.clear();
    _packets = 0;
    _bytes = 0;
    _serial = serial;
    // Queued under the same lock as the clearing, so the consumer meets the marker before any
    // packet of the new serial.
    _items.push_back({PacketItem::Kind::Flush, nullptr, serial, target, position});
  }
  _changed.notify_one();
}

bool PacketQueue::Get(PacketItem& item) {
  std::unique_lock lock(_mutex);
  _changed.wait(lock, [&] { return _aborted || !_items.empty(); });
  // Tested before the items, so a marker that PutEnd adds after Abort is never handed out.
  if (_aborted) {
    return false;
  }
  item = std::move(_items.front());
  _items.pop_front();
  if (item.kind == PacketItem::Kind::Packet) {
    --_packets;
    _bytes -= static_cast<size_t>(item.packet->size);
  }
  return true;
}

void PacketQueue::Abort() {
  {
    std::lock_guard lock(_mutex);
    _aborted = true;
    _items.clear();
    _packets = 0;
    _bytes = 0;
  }
  _changed.notify_all();
}

bool PacketQueue::full() const {
  std::lock_guard lock(_mutex);
  // Either limit is enough: with limits of 64 packets and 4 MiB, 64 tiny packets count as full.
  return _packets >= _enoughPackets || _bytes >= _enoughBytes;
}

size_t PacketQueue::packets() const {
  std::lock_guard lock(_mutex);
  return _packets;
}

size_t PacketQueue::bytes() const {
  std::lock_guard lock(_mutex);
  return _bytes;
}

}  // namespace engine
