#pragma once
// AudioRing: decoded, resampled sound (interleaved 32-bit float samples) between the audio
// decoder thread, which writes, and the audio device callback, which reads. Lock-free for one
// writer and one reader: each side owns one counter and reads the other's with acquire order.
// Reset is only for when neither side runs (the writer calls it while the device is locked).

#include <atomic>
#include <cstddef>
#include <vector>

namespace engine {

class AudioRing {
 public:
  // Room for `capacity` samples (a stereo frame is two).
  explicit AudioRing(size_t capacity);

  // Writer only. Copies up to `count` samples from `samples`; returns how many fitted.
  size_t Write(const float* samples, size_t count);
  // Reader only. Adds up to `count` samples into `out` (mixing); returns how many were read.
  size_t ReadAdd(float* out, size_t count);
  // Either side. Samples waiting / room left.
  size_t available() const;
  size_t space() const;
  // Neither side running. Empties the ring.
  void Reset();

 private:
  std::vector<float> _samples;
  std::atomic<size_t> _written{0};  // samples written since the last Reset (writer's counter)
  std::atomic<size_t> _read{0};     // samples read since the last Reset (reader's counter)
};

}  // namespace engine
