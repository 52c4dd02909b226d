#pragma once
// Frame time of the running runtime. Main thread only.

#include <cstdint>

namespace engine {

class Time {
 public:
  // Seconds between the start of the previous frame and this one (game time).
  static double deltaTime();
  // Seconds of game time since the runtime started, at the start of this frame.
  static double time();
  // Frames started since the runtime started; the first frame is frame 1.
  static uint64_t frameCount();
  // Wall-clock seconds since the runtime started, now (real clock even when time is manual).
  static double realtimeSinceStartup();
};

// The runtime's clock values; Runtime writes them, Time reads them.
struct TimeState {
  double deltaTime = 0;
  double time = 0;
  uint64_t frameCount = 0;
};

}  // namespace engine
