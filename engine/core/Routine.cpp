/*
 * Routines run as stacks of coroutine frames: each await_suspend records in its frame's promise
 * what that frame waits for, and the scheduler reads the record of the innermost frame to decide
 * when to resume. Start runs a new routine up to its first wait, and ResumeReady later resumes
 * those whose wait is over. A routine that is executing can't be destroyed, so a stop only flags
 * it, and the caller of Run must then call Finish. Finish destroys the frames but leaves the entry
 * in the list, which RemoveFinished trims once nothing is running.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <limits>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    // The old frame would leak if it were overwritten; the self-check above keeps a self-move from
    // destroying the frame it should keep.
    if (_handle) {
      _handle.destroy();
    }
    _handle = std::exchange(other._handle, {});
  }
  return *this;
}

Routine::~Routine() {
  if (_handle) {
    _handle.destroy();
  }
}

void Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
  auto& wait = parent.promise().wait;
  wait = {};
  wait.kind = RoutineWait::Kind::Child;
  // This handle doesn't own the child: the awaited Routine does, so it must live until the parent
  // resumes. Run pushes the child once the parent's resume() returns.
  wait.child = child;
}

void Routine::ChildAwaiter::await_resume() const {
  if (child && child.promise().exception) {
    // Taking the exception out of the promise rethrows it once and leaves no second reference in
    // the child's frame.
    std::rethrow_exception(std::exchange(child.promise().exception, nullptr));
  }
}

void RoutineHandle::Awaiter::await_suspend(Routine::Handle waiting) noexcept {
  auto& wait = waiting.promise().wait;
  wait = {};
  wait.kind = RoutineWait::Kind::Condition;
  // The lambda shares ownership of the status, so it can still be read after the awaited entry is
  // erased. A stopped routine also counts as finished, so its waiters wake too.
  wait.condition = [s = status] { return s->finished; };
}

void NextFrame::await_suspend(Routine::Handle waiting) const {
  auto& wait = waiting.promise().wait;
  wait = {};
  wait.kind = RoutineWait::Kind::NextFrame;
  wait.afterFrame = Time::frameCount();
}

void WaitSeconds::await_suspend(Routine::Handle waiting) const {
  auto& wait = waiting.promise().wait;
  wait = {};
  wait.kind = RoutineWait::Kind::Seconds;
  wait.afterFrame = Time::frameCount();
  // Suspending at game time 3.0 for 0.5 s gives 3.5. A zero or negative wait still takes a frame,
  // because Ready also requires a frame count above afterFrame.
  wait.until = Time::time() + _seconds;
}

void WaitUntil::await_suspend(Routine::Handle waiting) {
  auto& wait = waiting.promise().wait;
  wait = {};
  wait.kind = RoutineWait::Kind::Condition;
  wait.condition = std::move(_condition);
}

void WaitWhile::await_suspend(Routine::Handle waiting) {
  auto& wait = waiting.promise().wait;
  wait = {};
  wait.kind = RoutineWait::Kind::Condition;
  // Negating the test here lets Ready and NextDueIn treat both condition waits alike. The move is
  // possible because await_ready has already made its own check.
  wait.condition = [c = std::move(_condition)] { return !c(); };
}

bool OperationAwaiter::await_ready() const noexcept { return _operation->isDone(); }

void OperationAwaiter::await_suspend(Routine::Handle waiting) const {
  auto& wait = waiting.promise().wait;
  wait = {};
  wait.kind = RoutineWait::Kind::Operation;
  // Only the address is kept, so the operation must outlive the wait: Ready and NextDueIn both
  // dereference it.
  wait.operation = _operation;
}

// ---- scheduler ----

struct RoutineScheduler::Entry {
  const Behaviour* owner = nullptr;
  Routine root;
  std::vector<Routine::Handle> stack;  // root first; the innermost child last
  std::shared_ptr<RoutineStatus> status = std::make_shared<RoutineStatus>();
  bool running = false;  // inside Run(); its frame must not be destroyed now
};

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine) {
  if (!routine.valid() || routine.done()) {
    return {};
  }
  // Destroying frames in Clear can run destructors that start routines; adding to _entries then
  // would invalidate the loop there.
  if (_clearing) {
    Log::Warning("a routine was not started: the runtime is ending");
    return {};
  }
  auto entry = std::make_unique<Entry>();
  entry->owner = owner;
  // The handle is read before the move below, which leaves `routine` empty.
  entry->stack.push_back(routine.handle());
  entry->root = std::move(routine);
  RoutineHandle handle(entry->status);
  // The entry lives on the heap, so this reference holds even if the routine starts others and
  // _entries reallocates during Run.
  Entry& ref = *entry;
  _entries.push_back(std::move(entry));
  Run(ref);
  if (ref.status->finished || ref.status->stopRequested) {
    Finish(ref);
  }
  return handle;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  if (!handle.valid()) {
    return;
  }
  for (auto& entry : _entries) {
    if (entry->status == handle.status()) {
      entry->status->stopRequested = true;
      // A routine may stop itself, directly or through a call it makes. Its frame is then still
      // executing, so only the flag is set, and Run leaves its loop at the next suspension.
      if (!entry->running) {
        Finish(*entry);
      }
    }
  }
}

void RoutineScheduler::StopAll(const Behaviour* owner) {
  for (auto& entry : _entries) {
    // A null owner matches the routines started without one.
    if (entry->owner == owner && !entry->status->finished) {
      entry->status->stopRequested = true;
      if (!entry->running) {
        Finish(*entry);
      }
    }
  }
}

bool RoutineScheduler::Ready(const Entry& entry) const {
  if (entry.stack.empty() || entry.status->finished || entry.status->stopRequested) {
    return false;
  }
  const RoutineWait& wait = entry.stack.back().promise().wait;
  switch (wait.kind) {
    case RoutineWait::Kind::None: return true;
    case RoutineWait::Kind::NextFrame: return Time::frameCount() > wait.afterFrame;
    case RoutineWait::Kind::Seconds:
      return Time::frameCount() > wait.afterFrame && Time::time() >= wait.until;
    case RoutineWait::Kind::Condition: return wait.condition && wait.condition();
    case RoutineWait::Kind::Operation: return wait.operation->isDone();
    case RoutineWait::Kind::Child: return false;  // the child is on top of the stack
  }
  return false;
}

// Resumes the innermost routine of the entry, then its parents as children end, until the
// routine waits for something other than a new child.
void RoutineScheduler::Run(Entry& entry) {
  // A routine that starts another enters Run again, so the outer entry is restored at the end.
  // RemoveFinished relies on this being null only outside all runs.
  Entry* previous = std::exchange(_running, &entry);
  entry.running = true;
  for (;;) {
    Routine::Handle top = entry.stack.back();
    // A suspension that records no wait leaves Kind::None, which Ready accepts at the next step.
    top.promise().wait = {};
    top.resume();
    if (entry.status->stopRequested) {
      break;
    }
    if (top.done()) {
      // With a stack of A and B, B's end leaves A on top and A resumes in the same frame. B's
      // frame still exists, suspended at its end, so await_resume can read its exception.
      entry.stack.pop_back();
      if (entry.stack.empty()) {
        if (auto error = std::exchange(top.promise().exception, nullptr)) {
          Log::Exception(error);
        }
        entry.status->finished = true;
        break;
      }
      continue;  // the parent goes on at once; ChildAwaiter rethrows the child's exception
    }
    RoutineWait& wait = top.promise().wait;
    if (wait.kind == RoutineWait::Kind::Child) {
      // Only ChildAwaiter sets this kind, from a Routine::Handle, so restoring the typed handle is
      // valid. The child was created suspended, and the next pass starts it.
      entry.stack.push_back(Routine::Handle::from_address(wait.child.address()));
      continue;
    }
    break;
  }
  entry.running = false;
  _running = previous;
}

// The status is set and the root moved out before the frame dies, so destructors of its locals
// that call Stop or StopAll find nothing left to destroy.
void RoutineScheduler::Finish(Entry& entry) {
  entry.status->finished = true;
  entry.stack.clear();
  // Destroying the root frame destroys the children it owns.
  Routine dead = std::move(entry.root);
}

void RoutineScheduler::ResumeReady() {
  size_t count = _entries.size();  // routines started during this step wait for the next
  for (size_t i = 0; i < count; ++i) {
    Entry& entry = *_entries[i];
    // Order matters between routines: if entry 1 awaits entry 0 and 0 ends now, 1 resumes in this
    // same step; the other way round, the waiter resumes a step later.
    if (!Ready(entry)) {
      continue;
    }
    Run(entry);
    if (entry.status->finished || entry.status->stopRequested) {
      Finish(entry);
    }
  }
  RemoveFinished();
}

double RoutineScheduler::NextDueIn() const {
  double next = std::numeric_limits<double>::infinity();
  for (const auto& entry : _entries) {
    if (entry->stack.empty() || entry->status->finished || entry->status->stopRequested) {
      continue;
    }
    const RoutineWait& wait = entry->stack.back().promise().wait;
    switch (wait.kind) {
      // At game time 3.0, waits until 5.0 and 3.2 give 0.2; one already overdue gives 0, not a
      // negative time.
      case RoutineWait::Kind::Seconds: next = std::min(next, std::max(0.0, wait.until - Time::time())); break;
      case RoutineWait::Kind::Operation:
        if (wait.operation->isDone()) {
          return 0;
        }
        break;
      case RoutineWait::Kind::Child: break;  // the child is on top of the stack
      default: return 0;
    }
  }
  return next;
}

void RoutineScheduler::RemoveFinished() {
  // An outer Run still holds a reference to its entry, so erasing waits until no routine is
  // executing.
  if (_running) {
    return;
  }
  // Run sets `finished` before Finish takes the root, so both tests are needed to know the frame
  // has been handed over.
  std::erase_if(_entries, [](auto& entry) { return entry->status->finished && !entry->root.valid(); });
}

void RoutineScheduler::Clear() {
  _clearing = true;
  for (auto& entry : _entries) {
    entry->status->stopRequested = true;
    Finish(*entry);
  }
  _entries.clear();
  _clearing = false;
}

size_t RoutineScheduler::Count() const {
  // Finished entries can stay in the list until the next removal, so its size would count too
  // many.
  return std::count_if(_entries.begin(), _entries.end(), [](auto& e) { return !e->status->finished; });
}

size_t RoutineScheduler::CountFor(const Behaviour* owner) const {
  return std::count_if(_entries.begin(), _entries.end(),
                       [&](auto& e) { return e->owner == owner && !e->status->finished; });
}

}  // namespace engine
