#pragma once
// UXUI::ListScrollBar: the list's scroll indicator as a scroll bar. It sits on a see-through
// hit area around the track (taller than the track, so a mouse finds it). A press on it brings
// the thumb's centre under the pointer at once, and a drag (without the usual threshold) keeps
// it there; the row scrolls to match: the thumb moves ModifyScreenRate::kIndicatorRate units
// for each unit of the row, so the row moves 1 / 0.43 units for each unit the thumb is moved.
// ModifyScreenRate keeps drawing the thumb where the row is, from the places it recorded.
//
// Set by the scene builder: `scroller`. Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"
#include "screens/scenes/ListScroller.h"

namespace UXUI {

class ListScrollBar : public engine::Behaviour, public engine::IPointerDownHandler, public engine::IDragHandler {
 public:
  engine::Ref<ListScroller> scroller;

  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  bool useDragThreshold() const override { return false; }

 private:
  // Scrolls so that the thumb's centre comes to screen x `pixelX`.
  void FollowPointer(float pixelX);
};

}  // namespace UXUI
