#pragma once
// Selectable: the base of interactive controls (Button, Slider). It shows its state on a target
// graphic (by default the graphic on its own object) as a colour tint: the normal colour, the
// pressed colour while the pointer holds it, and the disabled colour while it is not
// interactable. A control that is not interactable still catches the pointer (it does not pass
// presses to the objects behind or above it) but does nothing. Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Tints multiplied into the target graphic's colour.
struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  bool operator==(const ColorBlock&) const = default;
};

class Selectable : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool interactable() const { return _interactable; }
  void SetInteractable(bool interactable);
  Graphic* targetGraphic() const { return _targetGraphic.get(); }
  void SetTargetGraphic(Graphic* graphic);
  const ColorBlock& colors() const { return _colors; }
  void SetColors(const ColorBlock& colors);
  // Held by the pointer now.
  bool isPressed() const { return _pressed; }
  // Interactable and active and enabled.
  bool IsInteractable() const { return _interactable && isActiveAndEnabled(); }

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;

 protected:
  Selectable() = default;
  // A copy whose original tinted its own object's graphic tints the copy's own graphic.
  Selectable(const Selectable& other);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void UpdateLook();

  bool _interactable = true;
  Ref<Graphic> _targetGraphic;
  ColorBlock _colors;
  bool _pressed = false;
};

}  // namespace engine
