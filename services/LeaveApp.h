#pragma once
// UXUI::LeaveApp: the one way out of the app. Everything that leaves it (a page opened in the
// browser, another app launched) goes through Leave(), which runs the action only once a grown-up
// has answered the grown-ups' gate, so that a child's random taps never reach a store page.
//
// The gate is a screen (screens/ParentGate) that the services cannot see: the screen registers
// itself here as a LeaveApp::Gate while it exists. With the config key `parent_gate` false the
// action runs at once; with it true and no gate registered the action is refused (logged), never
// run unasked.
//
// OpenURL() hands a link to the system's URL opener and, when opening fails (at once, or later
// when the launcher exits with an error), asks the gate to show its short "Couldn't open the
// page" message instead of nothing.
//
// Main thread only (a later failure comes back on the main thread, Application::OpenURL).

#include <functional>
#include <string>

#include "engine/core/Ref.h"

namespace engine {
class Behaviour;
}  // namespace engine

namespace UXUI {

class LeaveApp {
 public:
  // What the gate screen offers.
  class Gate {
   public:
    virtual ~Gate() = default;
    // Main thread only. Asks the grown-up; `go` runs once, if the right answer is given.
    virtual void Ask(std::function<void()> go) = 0;
    // Main thread only. Shows that a page could not be opened.
    virtual void ShowOpenFailed() = 0;
  };

  LeaveApp() = delete;

  // Main thread only. `gate` (a component that is a Gate) becomes the gate; a destroyed one is
  // forgotten by itself. Unregister(gate) forgets it if it is the registered one.
  static void Register(engine::Behaviour& gate);
  static void Unregister(const engine::Behaviour& gate);

  // Main thread only. Runs `go` once the gate is passed (at once when `parent_gate` is false);
  // refused and logged naming `who` when the gate is on and there is none.
  static void Leave(const char* who, std::function<void()> go);
  // Main thread only. Opens `url`; on failure the gate shows its message. False on a failure
  // known at once.
  static bool OpenURL(const std::string& url);
  // Main thread only. The message that a page could not be opened, on the registered gate.
  static void ShowOpenFailed();

 private:
  static Gate* Current();
};

}  // namespace UXUI
