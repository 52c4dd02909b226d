#pragma once
// UXUI::BreakScreenBuilder: the break screen (ScreenTimeBreak) over the episode list, with its
// fields set and its button bound:
//
//   ScreenTime     an empty object that carries the component (and its counter); always shown
//   BreakScreen    the last child of the list's root, over the whole list: the list's background
//                  dimmed, taking every touch, the break panel with its title, and the quiet
//                  grown-ups' button at the panel's lower right ("ScreenTimeBreak.OnGrownUps")
//
// Main thread only.

#include "engine/core/SceneObject.h"
#include "screens/ScreenTimeBreak.h"
#include "screens/scenes/UiBuilder.h"

namespace UXUI {

class BreakScreenBuilder {
 public:
  explicit BreakScreenBuilder(UiBuilder& ui) : _ui(ui) {}

  // Main thread only. Builds the screen as the last child of `listRoot`; hidden until due.
  ScreenTimeBreak& Build(engine::SceneObject& listRoot);

 private:
  UiBuilder& _ui;
};

}  // namespace UXUI
