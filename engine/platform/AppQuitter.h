#pragma once
// AppQuitter: how the app asks to end. The Linux backend (RuntimeQuitter) asks the running
// engine::Runtime to stop after the current frame; FakeAppQuitter records the requests.
// Reached through Platform::Current().quitter(). Any thread.

namespace engine {

class AppQuitter {
 public:
  virtual ~AppQuitter() = default;
  // Any thread. Asks the app to quit with `exitCode`.
  virtual void Quit(int exitCode) = 0;
};

}  // namespace engine
