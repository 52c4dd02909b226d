#include "app/QuitSignals.h"

#include <semaphore.h>

#include <atomic>
#include <cerrno>

#include "engine/core/Runtime.h"

namespace app {

namespace {

sem_t signalled;                      // posted by the handler, and once more to stop the watcher
std::atomic<bool> stopping{false};  // the watcher's post to end it

void OnQuitSignal(int) { sem_post(&signalled); }

}  // namespace

QuitSignals::QuitSignals(engine::Runtime& runtime) {
  sem_init(&signalled, 0, 0);
  stopping = false;
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &_oldTerm);
  sigaction(SIGINT, &action, &_oldInt);
  _watcher = std::thread([&runtime] {
    for (;;) {
      while (sem_wait(&signalled) != 0 && errno == EINTR) {
      }
      if (stopping) {
        return;
      }
      runtime.Quit(0);  // any thread; wakes the frame loop
    }
  });
}

QuitSignals::~QuitSignals() {
  sigaction(SIGTERM, &_oldTerm, nullptr);
  sigaction(SIGINT, &_oldInt, nullptr);
  stopping = true;
  sem_post(&signalled);
  _watcher.join();
  sem_destroy(&signalled);
}

}  // namespace app
