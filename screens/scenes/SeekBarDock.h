#pragma once
// UXUI::SeekBarDock: the player has one seek bar; this keeps it in the control panel of the layout
// that is shown. Each frame it compares the layout flag of the scene's background (full screen or
// windowed) with where the bar sits and, on a change, moves the bar into that layout's slot, so it
// shows and hides with that layout's controls. Set by the scene builder before Awake; it must sit
// on an object that stays active. Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "foundation/ComponentMembers.h"

namespace UXUI {

class VideoPlayerBackground;

class SeekBarDock : public engine::Behaviour {
 public:
  engine::Ref<engine::SceneObject> bar;
  engine::Ref<engine::SceneObject> windowedSlot;
  engine::Ref<engine::SceneObject> fullSlot;

  UX_MEMBERS(SeekBarDock, void, UX_FIELD(bar), UX_FIELD(windowedSlot), UX_FIELD(fullSlot));

 protected:
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // follows the layout switch

 private:
  engine::Ref<VideoPlayerBackground> _background;
};

}  // namespace UXUI
