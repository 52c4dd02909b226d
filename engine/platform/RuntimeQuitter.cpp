/*
 * Forwards a quit request to the runtime that is current at the time of the call, looked up anew
 * each time.
 */
#include "engine/platform/RuntimeQuitter.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

void RuntimeQuitter::Quit(int exitCode) {
  Runtime* runtime = Runtime::TryCurrent();
  if (!runtime) {
    Log::Warning("Quit(" + std::to_string(exitCode) + ") asked with no runtime running");
    return;
  }
  runtime->Quit(exitCode);
}

}  // namespace engine
