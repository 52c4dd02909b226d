#pragma once
// QuitSignals: SIGTERM and SIGINT end the app through the runtime's own quit, at once. SDL's
// handler only queues a quit event, which a frame loop asleep until its next deadline (up to
// 2 s when nothing moves, as while a .mpu is extracted) sees late; here the handler posts a
// semaphore (all a signal handler may safely do) and a thread of its own asks the runtime to
// quit, which wakes it. Made on the main thread after the runtime, gone before it.

#include <signal.h>

#include <thread>

namespace engine {
class Runtime;
}

namespace app {

class QuitSignals {
 public:
  explicit QuitSignals(engine::Runtime& runtime);
  // Stops the thread and puts the earlier handlers back.
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  struct sigaction _oldTerm {};
  struct sigaction _oldInt {};
  std::thread _watcher;
};

}  // namespace app
