/*
 * Turns each pointer event into handler calls on scene objects. Press hit-tests once and captures
 * a target for each kind of handler; Move, BeginDrag and Release then work on those captured
 * targets, while fresh raycasts only update the event data and decide whether a click counts.
 * Targets are held as Refs and looked up again at each use, since handlers can destroy or disable
 * objects between events. One _data object lives from press to release, and Refresh brings it up
 * to date before handlers see it.
 */
#include "engine/ui/EventSystem.h"

#include <cmath>
#include <exception>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/GraphicWalker.h"

namespace engine {

namespace {

EventSystem* currentSystem = nullptr;

// Gathers the handlers into a list of its own before any is called. Components waiting for
// destruction are left out, as are Behaviours that are not active and enabled; a component that is
// no Behaviour needs only to pass the first test.
template <class Handler>
std::vector<Handler*> HandlersOn(const SceneObject& object) {
  std::vector<Handler*> handlers;
  for (const auto& component : object.components()) {
    auto* handler = dynamic_cast<Handler*>(component.get());
    if (!handler || component->destroyPending()) {
      continue;
    }
    auto* behaviour = dynamic_cast<Behaviour*>(component.get());
    if (behaviour && !behaviour->isActiveAndEnabled()) {
      continue;
    }
    handlers.push_back(handler);
  }
  return handlers;
}

// The hit object or its nearest ancestor with a live Handler.
template <class Handler>
SceneObject* Bubble(SceneObject* hit) {
  for (SceneObject* object = hit; object; object = object->parent()) {
    if (!HandlersOn<Handler>(*object).empty()) {
      return object;
    }
  }
  return nullptr;
}

// Exceptions are caught around each call, so one throwing handler does not keep the event from the
// remaining handlers on the object.
template <class Handler, class Call>
void Execute(const Ref<SceneObject>& target, Call call) {
  SceneObject* object = target.get();
  if (!object || !object->activeInHierarchy()) {
    return;
  }
  for (Handler* handler : HandlersOn<Handler>(*object)) {
    try {
      call(*handler);
    } catch (const std::exception& e) {
      Log::Exception(e);
    } catch (...) {
      Log::Exception(std::current_exception());
    }
  }
}

// One handler that waives the threshold is enough to waive it for the whole object.
bool WaivesThreshold(const SceneObject& object) {
  for (IDragHandler* handler : HandlersOn<IDragHandler>(object)) {
    if (!handler->useDragThreshold()) {
      return true;
    }
  }
  return false;
}

float Distance(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

EventSystem::EventSystem() {
  if (currentSystem) {
    Log::Error("EventSystem: one already exists; this one will not be current");
    return;
  }
  currentSystem = this;
}

EventSystem::~EventSystem() {
  // A system that was refused as current must not clear the pointer to the one that is.
  if (currentSystem == this) {
    currentSystem = nullptr;
  }
}

EventSystem* EventSystem::current() { return currentSystem; }

void EventSystem::Process() {
  // Layout must match the present screen size before any hit test, or a press just after a resize
  // would be tested against old rectangles.
  Canvas::RefreshScreen();
  // Handlers may feed Input themselves (automation), so work on a copy of this frame's list.
  auto view = Input::pointerEvents();
  std::vector<PointerEvent> events(view.begin(), view.end());
  for (const PointerEvent& event : events) {
    HandlePointer(event);
  }
}

void EventSystem::HandlePointer(const PointerEvent& event) {
  switch (event.kind) {
    case PointerEvent::Kind::Down:
      Press(event.position);
      break;
    case PointerEvent::Kind::Move:
      Move(event.position);
      break;
    case PointerEvent::Kind::Up:
      Release(event.position);
      break;
    case PointerEvent::Kind::Scroll:
      Scroll(event.position, event.scroll);
      break;
  }
}

void EventSystem::Scroll(Vector2 position, Vector2 scroll) {
  SceneObject* hit = Raycast(position);
  Ref<SceneObject> target = Bubble<IScrollHandler>(hit);
  // Uses event data of its own instead of _data, which belongs to a press that may be under way.
  PointerEventData data;
  data.position = position;
  data.scrollDelta = scroll;
  data.pointerCurrentRaycast = hit;
  Execute<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(data); });
}

void EventSystem::InstallInputStep(Runtime& runtime, Graphics* graphics) {
  if (graphics) {
    InstallGraphics(runtime, *graphics);  // its wait step; the input step is replaced below
  }
  runtime.SetInputStep([this, graphics] {
    // The captured pointer is compared with the current Graphics before it is used, so pumping
    // stops once another one, or none, is current.
    if (graphics && Graphics::Current() == graphics) {
      graphics->PumpEvents();
    }
    Process();
  });
}

SceneObject* EventSystem::Raycast(Vector2 screenPoint) {
  SceneObject* top = nullptr;
  for (Canvas* canvas : Canvas::ScreenCanvasesInOrder()) {
    if (!canvas->pixelRect().Contains(screenPoint)) {
      continue;  // the letterbox bars belong to no canvas
    }
    GraphicWalker::ForEach(*canvas, [&](Graphic& graphic, const LocalToScreen& toScreen) {
      Vector2 local;
      if (graphic.raycastTarget() && toScreen.Inverse(screenPoint, local) && graphic.HitsLocalPoint(local)) {
        top = &graphic.sceneObject();  // later drawn is on top
      }
    });
  }
  return top;
}

// The delta is measured from the previous call, so a second call at the same position yields zero.
// The raycast under the pointer is not touched here; callers set it themselves.
void EventSystem::Refresh(Vector2 position) {
  _data.delta = position - _lastPosition;
  _data.position = position;
  _lastPosition = position;
  _data.pressPosition = _pressPosition;
  _data.pointerPress = _press.get();
  _data.pointerDrag = _dragTarget.get();
  _data.pointerPressRaycast = _hitAtPress.get();
  _data.dragging = _dragging;
  _data.eligibleForClick = _eligibleForClick;
}

void EventSystem::Press(Vector2 position) {
  if (_pressed) {
    Release(_lastPosition);  // the release of the previous press was never seen
  }
  SceneObject* hit = Raycast(position);
  _pressed = true;
  _dragging = false;
  _eligibleForClick = true;
  _pressPosition = position;
  _lastPosition = position;
  _hitAtPress = hit;
  _downTarget = Bubble<IPointerDownHandler>(hit);
  _upTarget = Bubble<IPointerUpHandler>(hit);
  _clickTarget = Bubble<IPointerClickHandler>(hit);
  _dragTarget = Bubble<IDragHandler>(hit);
  // Prefers the down target, then click, then up, so an object with only a click handler still
  // counts as pressed.
  _press = _downTarget ? _downTarget : (_clickTarget ? _clickTarget : _upTarget);
  _data = {};
  _data.pointerCurrentRaycast = hit;
  Refresh(position);
  Execute<IPointerDownHandler>(_downTarget, [&](IPointerDownHandler& h) { h.OnPointerDown(_data); });
}

void EventSystem::Move(Vector2 position) {
  if (!_pressed) {
    _lastPosition = position;
    return;
  }
  Refresh(position);
  _data.pointerCurrentRaycast = Raycast(position);
  SceneObject* drag = _dragTarget.get();
  if (!_dragging && drag) {
    float threshold = WaivesThreshold(*drag) ? 0.0f : dragThreshold;
    // With a threshold of 10 and a press at (100, 100), (106, 107) is about 9.2 away and waits,
    // while (106, 108) is exactly 10 and begins the drag. A zero threshold needs its own test,
    // because a distance of 0 would pass ">= 0" without any movement.
    bool moved = threshold > 0 ? Distance(position, _pressPosition) >= threshold : !(position == _pressPosition);
    if (moved) {
      BeginDrag();
    }
  }
  // The movement that begins the drag is also delivered as its first OnDrag, right after
  // OnBeginDrag.
  if (_dragging && !(_data.delta == Vector2{})) {
    Execute<IDragHandler>(_dragTarget, [&](IDragHandler& h) { h.OnDrag(_data); });
  }
}

void EventSystem::BeginDrag() {
  _dragging = true;
  if (_press.get() != _dragTarget.get()) {
    // The drag takes the pointer from the pressed object: it is released, and will not click.
    Execute<IPointerUpHandler>(_upTarget, [&](IPointerUpHandler& h) { h.OnPointerUp(_data); });
    // Clearing the up target keeps Release from sending the same object a second OnPointerUp.
    _upTarget = nullptr;
    _clickTarget = nullptr;
    _press = nullptr;
    _eligibleForClick = false;
  }
  // Refresh ran before these fields changed, so they are copied again for the begin-drag handlers.
  _data.dragging = true;
  _data.pointerPress = _press.get();
  _data.eligibleForClick = _eligibleForClick;
  Execute<IBeginDragHandler>(_dragTarget, [&](IBeginDragHandler& h) { h.OnBeginDrag(_data); });
}

void EventSystem::Release(Vector2 position) {
  if (!_pressed) {
    _lastPosition = position;
    return;
  }
  if (!(position == _lastPosition)) {
    // This may begin a drag and drop the click target, so it has to come before the click test
    // below. A press on a button inside a dragged list, released 50 pixels away with no move event
    // between, therefore does not click.
    Move(position);  // a release away from the last seen point moved there first
  }
  Refresh(position);
  SceneObject* hit = Raycast(position);
  _data.pointerCurrentRaycast = hit;
  Execute<IPointerUpHandler>(_upTarget, [&](IPointerUpHandler& h) { h.OnPointerUp(_data); });
  // When the pressed object is also the drag target, BeginDrag leaves the click eligible, so a
  // drag released over it sends the click first and OnEndDrag after.
  if (_eligibleForClick && _clickTarget && Bubble<IPointerClickHandler>(hit) == _clickTarget.get()) {
    Execute<IPointerClickHandler>(_clickTarget, [&](IPointerClickHandler& h) { h.OnPointerClick(_data); });
  }
  if (_dragging) {
    Execute<IEndDragHandler>(_dragTarget, [&](IEndDragHandler& h) { h.OnEndDrag(_data); });
  }
  // State is reset only after the handlers have run, so pointerHeld() is still true inside them.
  _pressed = false;
  _dragging = false;
  _eligibleForClick = false;
  _press = _downTarget = _upTarget = _clickTarget = _dragTarget = _hitAtPress = nullptr;
  _data = {};
}

}  // namespace engine
