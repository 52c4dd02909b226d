#pragma once
// The Linux backend of AppQuitter: Runtime::Current().Quit(code). With no runtime alive the
// request is logged as a warning and dropped. Any thread.

#include "engine/platform/AppQuitter.h"

namespace engine {

class RuntimeQuitter : public AppQuitter {
 public:
  // Any thread.
  void Quit(int exitCode) override;
};

}  // namespace engine
