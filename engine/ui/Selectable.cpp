/*
 * Keeps the tint of a target graphic in step with the control's state. Setters and pointer
 * handlers change a field and then call UpdateLook, which picks the colour; with no target the
 * state still changes and only the tint is skipped.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/SceneObject.h"

namespace engine {

// _pressed is not copied, so a copy made while the original is held starts released.
Selectable::Selectable(const Selectable& other)
    : Behaviour(other), _interactable(other._interactable), _colors(other._colors) {
  Graphic* target = other._targetGraphic.get();
  if (!target || &target->sceneObject() != &other.sceneObject()) {
    _targetGraphic = other._targetGraphic;  // Awake finds the copy's own graphic otherwise
  }
}

void Selectable::SetInteractable(bool interactable) {
  _interactable = interactable;
  if (!interactable) {
    _pressed = false;
  }
  UpdateLook();
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
  // The old graphic goes back to white, or it would keep the last state's tint.
  if (Graphic* old = _targetGraphic.get(); old && old != graphic) {
    old->SetTint(Color::White());
  }
  _targetGraphic = graphic;
  UpdateLook();
}

void Selectable::SetColors(const ColorBlock& colors) {
  _colors = colors;
  UpdateLook();
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (IsInteractable()) {
    _pressed = true;
    UpdateLook();
  }
}

void Selectable::OnPointerUp(PointerEventData&) {
  _pressed = false;
  UpdateLook();
}

void Selectable::Awake() {
  if (!_targetGraphic) {
    _targetGraphic = GetComponent<Graphic>();
  }
  UpdateLook();
}

void Selectable::OnEnable() { UpdateLook(); }

void Selectable::OnDisable() {
  // Without this, a control disabled while held would look pressed when enabled again.
  _pressed = false;
  if (Graphic* graphic = _targetGraphic.get()) {
    graphic->SetTint(_colors.normalColor);
  }
}

void Selectable::UpdateLook() {
  Graphic* graphic = _targetGraphic.get();
  if (!graphic) {
    return;
  }
  if (!_interactable) {
    graphic->SetTint(_colors.disabledColor);
  } else {
    graphic->SetTint(_pressed ? _colors.pressedColor : _colors.normalColor);
  }
}

}  // namespace engine
