/*
 * Position extrapolates from the count and time that Advance left, so without further Advance
 * calls its result stops rising after one buffer.
 */
#include "engine/media/AudioClock.h"

#include <algorithm>

namespace engine {

AudioClock::AudioClock(int sampleRate, int bufferFrames)
    : _sampleRate(sampleRate), _bufferSeconds(static_cast<double>(bufferFrames) / sampleRate) {}

void AudioClock::Rebase(int serial, double seconds) {
  std::lock_guard lock(_mutex);
  _serial = serial;
  _base = seconds;
  _frames = 0;
}

void AudioClock::Advance(int64_t frames, TimePoint now) {
  std::lock_guard lock(_mutex);
  _frames += frames;
  _lastAdvance = now;
}

std::optional<double> AudioClock::Position(int serial, TimePoint now) const {
  std::lock_guard lock(_mutex);
  if (serial != _serial || _frames == 0) {
    return std::nullopt;
  }
  double sinceCallback = std::chrono::duration<double>(now - _lastAdvance).count();
  // With a 0.1 s buffer, 0.2 s handed over and 0.04 s since the callback, 0.14 s is heard. The
  // lower bound covers a `now` taken before the latest Advance.
  double heard = static_cast<double>(_frames) / _sampleRate - _bufferSeconds +
                 std::clamp(sinceCallback, 0.0, _bufferSeconds);
  return _base + std::max(heard, 0.0);
}

}  // namespace engine
