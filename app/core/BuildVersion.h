#pragma once
// The version of this build, defined in a source that the build generates
// (cmake/WriteVersion.cmake). Any thread.

#include <string_view>

namespace app {

// The CMake project version, e.g. "0.1.0".
std::string_view ProjectVersion();
// `git describe --always --dirty --tags` of the source tree when it was built, e.g.
// "3f2c1ab-dirty"; empty for a build outside a git checkout.
std::string_view GitDescription();

}  // namespace app
