/*
 * Reads the current runtime's clock: three values come from its stored frame state, while
 * realtimeSinceStartup measures afresh against the start time on each call.
 */
#include "engine/core/Time.h"

#include <chrono>

#include "engine/core/Runtime.h"

namespace engine {

double Time::deltaTime() { return Runtime::Current().time().deltaTime; }

double Time::time() { return Runtime::Current().time().time; }

uint64_t Time::frameCount() { return Runtime::Current().time().frameCount; }

double Time::realtimeSinceStartup() {
  auto elapsed = Runtime::Clock::now() - Runtime::Current().startTime();
  return std::chrono::duration<double>(elapsed).count();
}

}  // namespace engine
