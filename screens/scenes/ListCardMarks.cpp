#include "screens/scenes/ListCardMarks.h"

#include <optional>

#include "screens/ResumePoints.h"

namespace UXUI {

void ListCardMarks::Refresh() {
  for (int32_t number = 0; number < EpisodeCatalogue::kCount; ++number) {
    const Card& card = cards[static_cast<size_t>(number)];
    float progress = ResumePoints::Progress(number);
    if (engine::SceneObject* bar = card.progress.get()) {
      bar->SetActive(progress > 0);
    }
    if (engine::RectTransform* fill = card.progressFill.get()) {
      fill->SetAnchorMax({progress, fill->anchorMax().y});
    }
    if (engine::SceneObject* mark = card.watched.get()) {
      mark->SetActive(ResumePoints::Watched(number));
    }
  }
}

void ListCardMarks::OnEnable() { Refresh(); }

// After every Awake: the list screen has taken the row's starting place for its indicator.
void ListCardMarks::Start() { ShowLastPlayed(); }

void ListCardMarks::ShowLastPlayed() {
  std::optional<int32_t> last = ResumePoints::LastPlayed();
  ListScroller* row = scroller.get();
  engine::RectTransform* card = last ? cards[static_cast<size_t>(*last)].card.get() : nullptr;
  engine::RectTransform* content = row ? row->content.get() : nullptr;
  if (!card || !content) {
    return;
  }
  // The card's centre in the row's units, from the row's left edge.
  float centre = card->anchoredPosition().x;
  float view = content->parentRect().width;
  row->ScrollTo(view / 2 - centre);
}

}  // namespace UXUI
