#pragma once
// UXUtil::MainThreadInvoke: lets code on another thread have an action run on the main thread.
// Add() queues a named action from any thread; once per frame (Update) the queue runs every
// pending action in the order added. An action added by an action runs in the same step, after
// those already waiting. An action that throws ends the step: it is logged, and the entries
// behind it run from the next frame on.
//
// Take Instance() on the main thread before a worker thread needs it.
//
// This is the queue for code above the engine (a file task's result in the contents player);
// engine code posts to the engine's event queue instead (engine/core/EventQueue.h says which
// to use when). Add wakes a sleeping main loop through the engine's queue; the action itself
// runs in that frame's Update (step 3).

#include <deque>
#include <memory>
#include <functional>
#include <mutex>
#include <string>

#include "engine/core/EventQueue.h"
#include "foundation/SingletonSceneObject.h"

namespace UXUtil {

class MainThreadInvoke : public UXCommon::SingletonSceneObject<MainThreadInvoke> {
 public:
  struct InvokeAction {
    std::function<void()> action;
    std::string name;  // a label for the log lines
  };

  // Any thread. Queues `action`; it never runs inside Add, even on the main thread.
  void Add(std::function<void()> action, std::string name);
  // Any thread. Number of actions waiting.
  size_t PendingCount();

 protected:
  void Awake() override;
  // The per-frame step: runs every pending action, holding the queue's lock throughout.
  void Update() override;
  // Add() wakes the loop; a frame is needed only while actions wait.
  double NextUpdateIn() const override;

 private:
  bool PROVIDE_STACK = false;  // switch for the queued/dequeued log lines
  mutable std::recursive_mutex _actionsLock;  // guards _actions and _wake; held by Add and by the whole step
  std::deque<InvokeAction> _actions;
  // Posts into the runtime's queue, which wakes a loop sleeping on a still screen; set in Awake.
  std::shared_ptr<engine::EventQueue::Poster> _wake;
};

}  // namespace UXUtil
