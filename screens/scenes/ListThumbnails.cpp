#include "screens/scenes/ListThumbnails.h"

#include <algorithm>

namespace UXUI {

int ListThumbnails::released() const { return static_cast<int>(std::ranges::count(_released, true)); }

bool ListThumbnails::Near(size_t number) const {
  const ListScroller* row = scroller.get();
  const engine::RectTransform* card = cards[number].card.get();
  if (!row || !card) {
    return true;
  }
  // The visible span in the row's units, from its left edge; the card's centre and half width.
  float left = -row->position();
  float right = left + row->viewWidth();
  float centre = card->anchoredPosition().x;
  float half = card->rect().width * card->localScale().x / 2;
  return centre + half >= left - kAheadUnits && centre - half <= right + kAheadUnits;
}

// In the first update every Start has run, so the row stands where the list opens (the card
// played last in the middle), and nothing is drawn yet.
void ListThumbnails::Update() {
  for (size_t number = 0; number < cards.size(); ++number) {
    engine::RawImage* image = cards[number].thumbnail.get();
    const engine::Texture* texture = image ? image->texture().get() : nullptr;
    if (!texture) {
      continue;
    }
    bool near = Near(number);
    if (!_started && !near) {
      _released[number] = texture->ReleaseStore();
    } else if (_released[number] && near) {
      texture->DecodeAhead();
      _released[number] = false;
    }
  }
  _started = true;
}

}  // namespace UXUI
