#pragma once
// UXUI::ListScroller: drags a row of entries sideways. It sits on the visible area (a raycast
// target over the whole area, so a drag that starts between entries scrolls too) and moves the
// content rectangle's anchored x with the finger, within the content's ends: the content's left
// edge never comes right of the area's left edge, nor its right edge left of the area's right
// edge. A flick goes on gliding and slows down. Entries inside are buttons: the event system
// gives the drag to this area once the finger has moved past its threshold, so a drag never
// clicks an entry, and a tap still does.
//
// Set by the scene builder before Awake: `content`, a child of this object laid out from the
// left (its anchored x is 0 at the start of the row and negative once scrolled). Main thread
// only.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"

namespace UXUI {

class ListScroller : public engine::Behaviour,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
 public:
  // Fraction of the gliding speed kept after one second.
  static constexpr float kGlideKeptPerSecond = 0.02f;
  // Gliding below this speed (canvas units per second) stops.
  static constexpr float kGlideStopSpeed = 20;

  engine::Ref<engine::RectTransform> content;

  void OnBeginDrag(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnEndDrag(engine::PointerEventData& eventData) override;

  // Moves the content to anchored x `x`, kept within the ends.
  void ScrollTo(float x);
  // The anchored x of the content at the far end of the row (0 when it all fits).
  float farEnd() const;

 protected:
  void Update() override;
  // A glide moves the row every frame; else drags and taps come with input.
  double NextUpdateIn() const override { return _velocity != 0 && !_dragging ? 0 : kNoFrameNeeded; }

 private:
  // Canvas units of the content's parent per screen pixel.
  float UnitsPerPixel() const;

  float _velocity = 0;  // canvas units per second, while gliding
  float _dragVelocity = 0;
  bool _dragging = false;
};

}  // namespace UXUI
