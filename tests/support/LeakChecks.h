#pragma once
// LeakChecksOff: while one lives, no allocation made is reported as a leak. For cases on SDL's
// opengl renderer: Mesa's GL driver is unloaded when SDL ends, before LeakSanitizer's check at
// exit, and leaves allocations whose stacks it cannot name. What the engine allocates there is
// what it allocates on the software renderer, which stays checked. Nothing without ASan.
//
// In a process that runs one case only (CTest runs each case in a process of its own), the
// check LeakSanitizer makes at exit is made at once instead, before the GL driver starts its
// threads: at exit it stops every thread, and with llvmpipe's raster threads going away it was
// seen to crash (its tracer caught SIGSEGV) after a passed case on a loaded machine. The check
// at exit is then skipped; a process running several cases keeps it.

#include <gtest/gtest.h>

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
  LeakChecksOff() {
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
      __lsan_do_leak_check();
    }
    __lsan_disable();
  }
  ~LeakChecksOff() { __lsan_enable(); }
#else
  LeakChecksOff() = default;
#endif
  LeakChecksOff(const LeakChecksOff&) = delete;
  LeakChecksOff& operator=(const LeakChecksOff&) = delete;
};

}  // namespace testing_support
