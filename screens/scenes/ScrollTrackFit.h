#pragma once
// UXUI::ScrollTrackFit: keeps the episode list's scroll track as long as the window's width asks
// (EpisodeListBuilder::TrackWidth), also when the window is resized after the list was built, so
// the thumb's travel still ends at the track's end. It sits on the list's canvas object, which
// stays active while the list is hidden, and is made before the list's component, whose Update
// reads the thumb's place on the track after this one's. Set by the scene builder before Awake.
// Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"
#include "foundation/ComponentMembers.h"

namespace UXUI {

class ScrollTrackFit : public engine::Behaviour {
 public:
  engine::Ref<engine::RectTransform> track;

  UX_MEMBERS(ScrollTrackFit, void, UX_FIELD(track));

 protected:
  void Awake() override { Fit(); }
  void Update() override { Fit(); }
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // follows its layout

 private:
  void Fit();

  engine::Vector2 _fittedFor{0, 0};  // screen pixels of the last fit
};

}  // namespace UXUI
