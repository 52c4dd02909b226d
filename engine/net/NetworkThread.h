#pragma once
// The one network thread of the process. It runs libcurl's multi interface: every transfer's
// connection, TLS handshake and body move there, never on the main thread. Transfers are handed
// over through a locked queue and a wake-up of the multi; each finished transfer is posted back
// through its own EventQueue (see Transfer).
//
// The thread starts with the first Submit(). Shutdown() stops it, and so does the end of the
// process (transfers still under way are then dropped without a word). Every function here may
// be called from any thread but the network thread itself.

#include <cstddef>
#include <memory>

#include "engine/net/Transfer.h"

namespace engine {

class NetworkThread {
 public:
  // Hands `transfer` to the network thread, starting the thread when it is not running.
  static void Submit(std::shared_ptr<Transfer> transfer);
  // Tells the network thread to stop `transfer` and free what it holds for it; nothing is
  // delivered for it (Transfer::Cancel calls this).
  static void Drop(std::shared_ptr<Transfer> transfer);
  // Aborts every transfer, delivering each as a transport failure with the text
  // kShutdownError, and joins the thread. The next Submit() starts a new one.
  static void Shutdown();

  static bool IsRunning();
  // Transfers the network thread holds now (queued or under way); for tests and diagnostics.
  static size_t TransferCount();

  static constexpr const char* kShutdownError = "Request aborted: the network was shut down";
};

}  // namespace engine
