#pragma once
// UXUI::ListScroller: scrolls a row of entries sideways. It sits on the visible area (a raycast
// target over the whole area, so a drag that starts between entries scrolls too) and moves the
// content rectangle's anchored x within the content's ends: the content's left edge never comes
// right of the area's left edge, nor its right edge left of the area's right edge.
//
// A drag moves the row with the finger. On release the row glides on at the speed of the last
// kFlingWindow seconds of the drag and slows down; a drag that rested that long before the
// release does not glide. Entries inside are buttons: the event system gives the drag to this
// area once the finger has moved past its threshold, so a drag never clicks an entry, and a tap
// still does. A new drag stops a glide.
//
// ScrollBy and ScrollToShow serve the wheel, the scroll bar and the keyboard (ListDesktopInput,
// ListScrollBar).
//
// Set by the scene builder before Awake: `content`, a child of this object laid out from the
// left (its anchored x is 0 at the start of the row and negative once scrolled). Main thread
// only.

#include <deque>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"
#include "foundation/ComponentMembers.h"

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
  // Seconds of the drag's end whose speed the glide takes.
  static constexpr double kFlingWindow = 0.1;

  engine::Ref<engine::RectTransform> content;

  void OnBeginDrag(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnEndDrag(engine::PointerEventData& eventData) override;

  // Moves the content to anchored x `x`, kept within the ends.
  void ScrollTo(float x);
  // Moves the content by `units` (canvas units of the content's parent; negative shows later
  // entries) and stops a glide.
  void ScrollBy(float units);
  // Scrolls the least that shows the content's span [left, right] (anchored x from the
  // content's left edge) with `margin` units to spare on either side; stops a glide.
  void ScrollToShow(float left, float right, float margin);
  // The anchored x of the content now.
  float position() const;
  // The anchored x of the content at the far end of the row (0 when it all fits).
  float farEnd() const;
  // The width of the visible area, in the content's parent units.
  float viewWidth() const;
  // Canvas units of the content's parent per screen pixel.
  float UnitsPerPixel() const;
  // The glide's speed now, canvas units per second (0 when still).
  float velocity() const { return _velocity; }

  UX_MEMBERS(ListScroller, void, UX_FIELD(content));

 protected:
  void Update() override;
  // A glide moves the row every frame; else drags and taps come with input.
  double NextUpdateIn() const override { return _velocity != 0 && !_dragging ? 0 : kNoFrameNeeded; }

 private:
  struct Sample {
    double time;  // engine seconds
    float x;      // the content's anchored x then
  };

  float _velocity = 0;  // canvas units per second, while gliding
  bool _dragging = false;
  std::deque<Sample> _samples;  // the drag's positions, the last kFlingWindow seconds and one before
};

}  // namespace UXUI
