#include "foundation/MainThreadInvoke.h"

#include "engine/core/Runtime.h"
#include "foundation/UXFunction.h"

namespace UXUtil {

void MainThreadInvoke::Awake() {
  UXFunction::SetKeepAcrossScenes(&sceneObject());
  std::lock_guard lock(_actionsLock);
  _wake = engine::Runtime::Current().Events().poster();
}

double MainThreadInvoke::NextUpdateIn() const {
  std::lock_guard lock(_actionsLock);
  return _actions.empty() ? kNoFrameNeeded : 0;
}

void MainThreadInvoke::Add(std::function<void()> action, std::string name) {
  std::shared_ptr<engine::EventQueue::Poster> wake;
  {
    std::lock_guard lock(_actionsLock);
    if (PROVIDE_STACK) {
      engine::Log::Info("MTI queued: " + name);
    }
    _actions.push_back({std::move(action), std::move(name)});
    wake = _wake;
  }
  if (wake) {
    wake->Post([] {});  // wakes the loop; the action runs in the next frame's update
  }
}

size_t MainThreadInvoke::PendingCount() {
  std::lock_guard lock(_actionsLock);
  return _actions.size();
}

void MainThreadInvoke::Update() {
  std::lock_guard lock(_actionsLock);
  while (!_actions.empty()) {
    InvokeAction entry = std::move(_actions.front());
    _actions.pop_front();
    if (PROVIDE_STACK) {
      engine::Log::Info("MTI dequeued: " + entry.name);
    }
    if (entry.action) {
      entry.action();  // a throw leaves the rest queued; the engine logs it for this frame
    }
  }
}

}  // namespace UXUtil
