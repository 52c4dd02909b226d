#pragma once
// AudioClock: the position of the sound that is being heard, which paces a video with sound.
// The device callback counts the sample frames it hands to the device; what is heard now is
// that count minus the device's buffer (its latency), plus the time since the callback ran,
// never more than one buffer ahead. A seek rebases the clock on the seek target under a new
// serial; readers asking for another serial get nothing, so a stale clock is never used.
//
// Any thread (the callback advances, the decoder rebases, the main thread reads); a small
// mutex guards the fields.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace engine {

class AudioClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // `sampleRate` frames per second; `bufferFrames` frames in one device buffer.
  AudioClock(int sampleRate, int bufferFrames);

  // Starts counting again from `seconds` under `serial`.
  void Rebase(int serial, double seconds);
  // The callback handed `frames` more frames to the device at `now`.
  void Advance(int64_t frames, TimePoint now);
  // Seconds heard at `now`, when the clock runs under `serial` and some sound was handed over.
  std::optional<double> Position(int serial, TimePoint now) const;

 private:
  mutable std::mutex _mutex;  // guards the fields below
  int _serial = -1;
  double _base = 0;         // seconds at frame 0 of the count
  int64_t _frames = 0;      // frames handed to the device since the rebase
  TimePoint _lastAdvance{};
  const double _sampleRate;
  const double _bufferSeconds;
};

}  // namespace engine
