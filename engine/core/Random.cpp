/*
 * Draws all numbers from one shared generator, locking it for each draw or reseed.
 */
#include "engine/core/Random.h"

#include <mutex>
#include <random>

namespace engine {

namespace {
std::mutex mutex;  // guards generator
std::mt19937 generator{std::random_device{}()};
}  // namespace

void Random::InitState(uint32_t seed) {
  std::lock_guard lock(mutex);
  generator.seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) {
    return minInclusive;
  }
  std::lock_guard lock(mutex);
  // The distribution includes both bounds, hence the minus one: Range(0, 3) yields 0, 1 or 2.
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(generator);
}

float Random::Range(float minInclusive, float maxInclusive) {
  // Reversed bounds are swapped here, whereas the integer overload returns its minimum.
  if (maxInclusive < minInclusive) {
    std::swap(minInclusive, maxInclusive);
  }
  std::lock_guard lock(mutex);
  float unit = std::generate_canonical<float, 24>(generator);
  return minInclusive + (maxInclusive - minInclusive) * unit;
}

float Random::value() { return Range(0.0f, 1.0f); }

}  // namespace engine
