#pragma once
// Button: a Selectable that calls its click handlers when the pointer is pressed and released
// over it (EventSystem.h). onClick holds any number of handlers, of any objects, called in the
// order they were added (UIEvent.h); handlers added with a name ("Type.Method" and its text
// argument) can be found again, which is how automation and desktop keys find a button by what
// it does (onClick.HasHandler, onClick.Listeners). Nothing is called while it is not
// interactable, disabled or on an inactive object. Main thread only.

#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
 public:
  ENGINE_CLONEABLE(Button)

  UIEvent<> onClick;

  void OnPointerClick(PointerEventData& eventData) override;
};

}  // namespace engine
