#pragma once
// UXUI::ParentGateBuilder: the grown-ups' gate (ParentGate) of a scene, on a canvas of its own
// builder's choosing, drawn above everything else of that canvas, with its fields set:
//
//   ParentGate               an empty rectangle over the canvas that carries the component
//   GatePopup / GatePanel    a dimmed popup that takes every touch, the panel (a padlock badge),
//                            the question and a hint line, ten digit keys in two rows of five
//                            and a close button at the panel's corner
//   OpenFailedNotice         a band above the player's bottom bar with the short message; it
//                            lets touches through
//
// The close button is bound here ("ParentGate.OnGateClose"); the keys are bound by the gate
// itself at each shuffle. Main thread only.

#include "engine/core/SceneObject.h"
#include "screens/ParentGate.h"
#include "screens/scenes/UiBuilder.h"

namespace UXUI {

class ParentGateBuilder {
 public:
  explicit ParentGateBuilder(UiBuilder& ui) : _ui(ui) {}

  // Main thread only. Builds the gate as the last children of `canvas` and returns it.
  ParentGate& Build(engine::SceneObject& canvas);

 private:
  UiBuilder& _ui;
};

}  // namespace UXUI
