#pragma once
// The pointer handler interfaces. A component implements the ones it needs; the EventSystem
// sends each event to the nearest object, from the hit object up through its ancestors, that
// has an enabled component implementing the interface, and there to every such component in
// component order. Main thread only.

#include "engine/ui/PointerEventData.h"

namespace engine {

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

// Sent to the object that got the press, wherever the pointer is released.
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

// Sent when the pointer is released over the object that got the press.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

// Sent to the press's drag object for every movement once the drag has begun.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& eventData) = 0;
  // False: the drag begins with the first movement instead of after the system's threshold
  // (a slider follows the finger at once).
  virtual bool useDragThreshold() const { return true; }
};

// Sent to the nearest object with a scroll handler under the pointer (pressed or not) for a
// wheel or touchpad scroll; eventData.scrollDelta holds it.
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& eventData) = 0;
};

class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

}  // namespace engine
