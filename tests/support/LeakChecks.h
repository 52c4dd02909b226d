#pragma once
// LeakChecksOff: while one lives, no allocation made is reported as a leak. For cases on SDL's
// opengl renderer: Mesa's GL driver is unloaded when SDL ends, before LeakSanitizer's check at
// exit, and leaves allocations whose stacks it cannot name. What the engine allocates there is
// what it allocates on the software renderer, which stays checked. Nothing without ASan.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define TOVIK_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define TOVIK_LEAK_CHECKS 1
#endif
#endif

namespace testing_support {

class LeakChecksOff {
 public:
#ifdef TOVIK_LEAK_CHECKS
  LeakChecksOff() { __lsan_disable(); }
  ~LeakChecksOff() { __lsan_enable(); }
#else
  LeakChecksOff() = default;
#endif
  LeakChecksOff(const LeakChecksOff&) = delete;
  LeakChecksOff& operator=(const LeakChecksOff&) = delete;
};

}  // namespace testing_support
