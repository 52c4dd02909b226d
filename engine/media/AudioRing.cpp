/*
 * Passes samples through a circular buffer using two counters that grow until Reset; their
 * difference is the fill, so full and empty differ without a spare slot.
 */
#include "engine/media/AudioRing.h"

#include <algorithm>

namespace engine {

AudioRing::AudioRing(size_t capacity) : _samples(capacity) {}

size_t AudioRing::Write(const float* samples, size_t count) {
  size_t written = _written.load(std::memory_order_relaxed);
  size_t read = _read.load(std::memory_order_acquire);
  // With capacity 8, 10 written and 5 read, 3 samples fit, starting at index 2.
  size_t n = std::min(count, _samples.size() - (written - read));
  for (size_t i = 0; i < n; ++i) {
    _samples[(written + i) % _samples.size()] = samples[i];
  }
  // Published after the copy, so a reader that sees the new count also sees the samples.
  _written.store(written + n, std::memory_order_release);
  return n;
}

size_t AudioRing::ReadAdd(float* out, size_t count) {
  size_t read = _read.load(std::memory_order_relaxed);
  size_t written = _written.load(std::memory_order_acquire);
  size_t n = std::min(count, written - read);
  for (size_t i = 0; i < n; ++i) {
    out[i] += _samples[(read + i) % _samples.size()];
  }
  // Frees the slots only once they have been mixed; sooner, the writer could overwrite them.
  _read.store(read + n, std::memory_order_release);
  return n;
}

size_t AudioRing::available() const {
  return _written.load(std::memory_order_acquire) - _read.load(std::memory_order_acquire);
}

size_t AudioRing::space() const { return _samples.size() - available(); }

void AudioRing::Reset() {
  _written.store(0, std::memory_order_relaxed);
  _read.store(0, std::memory_order_relaxed);
}

}  // namespace engine
