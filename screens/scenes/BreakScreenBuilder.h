#pragma once
// UXUI::BreakScreenBuilder: the break screen (ScreenTimeBreak) over the episode list, with its
// fields set and its button bound:
//
//   ScreenTime     an empty object that carries the component (and its counter); always shown
//   BreakScreen    the last child of the list's root, over the whole list: the list's background
//                  dimmed, taking every touch, the break panel with its title, and the quiet
//                  grown-ups' button at the panel's lower right ("ScreenTimeBreak.OnGrownUps")
//
// And the grown-ups' settings (GrownUpSettings) beside it:
//
//   SettingsButton   the quiet padlock button at the list's top right corner
//                    ("GrownUpSettings.OnOpen")
//   SettingsPopup    a dimmed popup that takes every touch, the panel with two rows of six keys,
//                    the daily limits and the bedtimes ("GrownUpSettings.OnLimit" with the
//                    minutes, "GrownUpSettings.OnBedtime" with "off" or the evening time) and a
//                    close button ("GrownUpSettings.OnClose")
//
// Main thread only.

#include "engine/core/SceneObject.h"
#include "screens/GrownUpSettings.h"
#include "screens/ScreenTimeBreak.h"
#include "screens/scenes/UiBuilder.h"

namespace UXUI {

class BreakScreenBuilder {
 public:
  explicit BreakScreenBuilder(UiBuilder& ui) : _ui(ui) {}

  // Main thread only. Builds the screen as the last child of `listRoot`; hidden until due.
  ScreenTimeBreak& Build(engine::SceneObject& listRoot);
  // Main thread only. The settings' button on `listRoot` and their popup as the last child of
  // `canvas` (build the gate after it, so the gate is drawn over it).
  GrownUpSettings& BuildSettings(engine::SceneObject& listRoot, engine::SceneObject& canvas);

 private:
  UiBuilder& _ui;
};

}  // namespace UXUI
