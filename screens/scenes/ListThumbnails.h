#pragma once
// UXUI::ListThumbnails: the list's thumbnails decoded only near the part of the row on screen.
// All of them are decoded while the logos play, so the list's first frame takes them ready; in
// the list's first update, a thumbnail more than kAheadUnits beyond either edge of the visible
// area lets its pixels go and keeps its file bytes (8 of the 15 on a 16:9 window: 2.6 MiB held
// all session, under the player too, by pictures nobody scrolled to). As the row moves, a
// thumbnail coming within kAheadUnits of the visible area is decoded again on the thread pool,
// so the frame that first draws it takes its pixels ready instead of decoding on the main
// thread (1 to 2 ms a thumbnail, a stutter while scrolling). A thumbnail drawn once stays on the
// device, as every picture of the list does.
//
// It sits on the list screen's root. Set by the scene builder before Awake: `scroller` and each
// card's rectangle and thumbnail. Main thread only.

#include <array>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/scenes/EpisodeListBuilder.h"
#include "screens/scenes/ListScroller.h"

namespace UXUI {

class ListThumbnails : public engine::Behaviour {
 public:
  // Canvas units beyond the visible area's edges within which thumbnails are kept decoded: two
  // cards, so a fast glide (about 300 units a frame) still finds the next one decoded.
  static constexpr float kAheadUnits = 2 * (EpisodeListBuilder::kCardWidth + EpisodeListBuilder::kCardGap);

  struct Card {
    engine::Ref<engine::RectTransform> card;  // the card, in the row's content
    engine::Ref<engine::RawImage> thumbnail;
  };

  engine::Ref<ListScroller> scroller;
  std::array<Card, EpisodeCatalogue::kCount> cards;

  // Number of thumbnails let go by this and not asked back yet.
  int released() const;

 protected:
  void Update() override;
  // Follows the row's moves, which come with frames of their own (input, a glide).
  double NextUpdateIn() const override { return kNoFrameNeeded; }

 private:
  // True when card `number` reaches within kAheadUnits of the visible part of the row.
  bool Near(size_t number) const;

  bool _started = false;
  std::array<bool, EpisodeCatalogue::kCount> _released{};  // pixels let go by this, bytes kept
};

}  // namespace UXUI
