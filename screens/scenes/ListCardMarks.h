#pragma once
// UXUI::ListCardMarks: the list cards' progress and "watched" marks, and where the row opens.
// Each card shows a thin bar of how far its entry was left (hidden for an entry never left part
// way) and the watched mark once the entry was played to its end (ResumePoints). The marks are
// read again every time the list is shown. When the list first opens the row is scrolled so the
// card started last (in this run or an earlier one) stands in the middle, as far as the row's
// ends allow; later the row stays where the viewer left it.
//
// It sits on the list screen's root, which the overlays show and hide. Set by the scene builder
// before Awake: `scroller` and, per card, the bar, its fill (a rectangle whose right anchor is
// the fraction shown, under a CroppedFill) and the mark. Main thread only.

#include <array>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/scenes/ListScroller.h"

namespace UXUI {

class ListCardMarks : public engine::Behaviour {
 public:
  struct Card {
    engine::Ref<engine::RectTransform> card;  // the card, in the row's content
    engine::Ref<engine::SceneObject> progress;
    engine::Ref<engine::RectTransform> progressFill;
    engine::Ref<engine::SceneObject> watched;
  };

  engine::Ref<ListScroller> scroller;
  std::array<Card, EpisodeCatalogue::kCount> cards;

  // Reads every card's marks from the stored preferences.
  void Refresh();

 protected:
  void OnEnable() override;
  void Start() override;

 private:
  // Scrolls the card started last to the row's middle.
  void ShowLastPlayed();
};

}  // namespace UXUI
