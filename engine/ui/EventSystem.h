#pragma once
// EventSystem: turns the frame's pointer events into UI events. One exists per runtime; the app
// makes it and installs it as the runtime's input step (after the window's event pump), so it
// runs in step 1 of every frame.
//
// For each pointer event of Input::pointerEvents(), in order:
//  - Down: the topmost raycast-target graphic under the pointer is hit (Raycast). From its
//    object upwards, the nearest object with a down, up, click and drag handler is found for
//    each kind (EventHandlers.h); those objects are captured for the whole press. Down goes to
//    the down object now.
//  - Move while pressed: once the pointer has moved dragThreshold pixels from the press point
//    (at once for handlers that waive the threshold), the drag begins (begin-drag handlers);
//    every later movement goes to the drag object. If the drag object is not the pressed one,
//    the drag takes the pointer: the pressed object gets its release now and no click follows
//    (a button inside a dragged list does not fire).
//  - Scroll (wheel, touchpad): the nearest object with a scroll handler, from the object of
//    the topmost raycast-target graphic under the pointer upwards, gets it; a press is not
//    needed and is not disturbed.
//  - Up: the up object gets the release wherever the pointer is; the click object gets a click
//    when the release is over it (its object is again the nearest click handler of the hit);
//    a drag ends (end-drag handlers).
// A captured object that is destroyed or switched off in between simply gets nothing. A
// handler that throws is logged as an exception and the frame goes on. Main thread only.

#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class Graphics;
class Runtime;

class EventSystem {
 public:
  // Becomes current(); a second live EventSystem is refused as current (logged).
  EventSystem();
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  static EventSystem* current();

  // Handles this frame's pointer events in order.
  void Process();
  // Handles one pointer event (Process calls it for each).
  void HandlePointer(const PointerEvent& event);
  // Makes the runtime's input step `graphics->PumpEvents()` (when given and still current),
  // then Process(); with graphics, also its wait step (InstallGraphics). This system must
  // outlive the runtime's use of the step.
  void InstallInputStep(Runtime& runtime, Graphics* graphics);

  // The object of the topmost raycast-target graphic under `screenPoint`, or nullptr.
  static SceneObject* Raycast(Vector2 screenPoint);

  // The object that got the current press; nullptr when the pointer is up.
  SceneObject* pressedObject() const { return _pressed ? _press.get() : nullptr; }
  bool pointerHeld() const { return _pressed; }

  // Pixels the pointer must move from the press point before a drag begins.
  float dragThreshold = 10;

 private:
  void Press(Vector2 position);
  void Move(Vector2 position);
  void Release(Vector2 position);
  void Scroll(Vector2 position, Vector2 scroll);
  void BeginDrag();
  void Refresh(Vector2 position);

  bool _pressed = false;
  bool _dragging = false;
  bool _eligibleForClick = false;
  Vector2 _pressPosition;
  Vector2 _lastPosition;
  Ref<SceneObject> _hitAtPress;
  Ref<SceneObject> _press;  // the object that got the press
  Ref<SceneObject> _downTarget;
  Ref<SceneObject> _upTarget;
  Ref<SceneObject> _clickTarget;
  Ref<SceneObject> _dragTarget;
  PointerEventData _data;
};

}  // namespace engine
