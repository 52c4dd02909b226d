#include "screens/scenes/ListScrollBar.h"

#include "screens/ModifyScreenRate.h"

namespace UXUI {

void ListScrollBar::OnPointerDown(engine::PointerEventData& eventData) { FollowPointer(eventData.position.x); }

void ListScrollBar::OnDrag(engine::PointerEventData& eventData) { FollowPointer(eventData.position.x); }

// The thumb's x is barPosX + (conPosX - content's x) x 0.43 (world units are screen pixels), so
// the thumb's centre at `pixelX` wants the content's x at conPosX - (pixelX - barPosX) / 0.43.
void ListScrollBar::FollowPointer(float pixelX) {
  ListScroller* row = scroller.get();
  ModifyScreenRate* list = ModifyScreenRate::Instance();
  engine::RectTransform* rowContent = row ? row->content.get() : nullptr;
  if (!list || !rowContent) {
    return;
  }
  float wanted = list->conPosX - (pixelX - list->barPosX) / ModifyScreenRate::kIndicatorRate;
  row->ScrollBy((wanted - rowContent->position().x) * row->UnitsPerPixel());
}

}  // namespace UXUI
