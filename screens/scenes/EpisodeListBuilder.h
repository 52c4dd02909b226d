#pragma once
// UXUI::EpisodeListBuilder: the objects of the episode list screen, for the play scene's builder
// (PlayScene), which adds the list's component and binds the entries. The list has a canvas of
// its own that covers the whole window (CoverScreenCanvas), so on a phone wider than 16:9 the row
// of cards runs to the screen's edges, as the header's fitting to wide screens expects. The
// screen takes every touch on it:
//
//   ListBackground     the sky and meadow, covering the window
//   logo, red, yellow  the header along the top: the logo between the two characters
//   ListViewport       the row of fifteen cards across the window, dragged sideways
//                      (ListScroller); each card "Entry_<n>" has the children the list component
//                      fills by name: "title_1", "title_2", "text_vod" and the "play" marker, over
//                      its thumbnail "thumb", and the "progress" bar and "watched" mark that
//                      ListCardMarks (on the root) shows
//   ScrollTrack        the scroll indicator's track near the bottom, with the thumb "ScrollThumb"
//                      and a see-through grip "ScrollGrip" over it that makes it a scroll bar
//                      (ListScrollBar)
//   FocusRing          the keyboard's focus ring over the cards (ListDesktopInput, on the root,
//                      which also takes the mouse wheel and the touchpad's scrolling)
//
// The thumb moves 0.43 units for each unit the row scrolls, so its travel is 0.43 times the row's
// overflow (its width less the window's); the row is as long as a 16:9 window needs for the travel
// to fill the track, and on a wider window the track is made as much shorter. A card's children
// are laid out in a card's own units, scaled up to the canvas, so the texts' font sizes (13 for a
// title) read at a child's size on the screen. Main thread only.

#include <array>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/scenes/ListScroller.h"
#include "screens/scenes/UiBuilder.h"

namespace UXUI {

struct ListObjects {
  engine::SceneObject* root = nullptr;  // the whole screen, shown and hidden by the overlays
  engine::SceneObject* logo = nullptr;
  engine::SceneObject* red = nullptr;
  engine::SceneObject* yellow = nullptr;
  engine::Image* redImage = nullptr;
  engine::Image* yellowImage = nullptr;
  std::array<engine::SceneObject*, EpisodeCatalogue::kCount> entries{};
  std::array<engine::Button*, EpisodeCatalogue::kCount> buttons{};
  engine::SceneObject* content = nullptr;
  engine::SceneObject* indicator = nullptr;  // the scroll thumb
};

class EpisodeListBuilder {
 public:
  // A card's size on the canvas is this much of the card picture's pixels.
  static constexpr float kCardScale = 0.7f;
  // Canvas units per unit of a card's own layout (its texts' sizes are in these units).
  static constexpr float kEntryScale = 1.8f;
  static constexpr float kCardWidth = 400 * kCardScale;  // canvas units
  static constexpr float kCardGap = 24;
  static constexpr float kRowPadding = 40;  // before the first card and after the last
  static constexpr float kRowWidth = 2 * kRowPadding + EpisodeCatalogue::kCount * kCardWidth +
                                     (EpisodeCatalogue::kCount - 1) * kCardGap;
  static constexpr float kThumbStart = 120;  // the thumb's centre from the track's left end

  explicit EpisodeListBuilder(UiBuilder& ui) : _ui(ui) {}

  // Any thread. The track's length for a list `viewWidth` canvas units wide.
  static float TrackWidth(float viewWidth);

  // Main thread only. Builds the list under `canvas`, a canvas that covers the window.
  ListObjects Build(engine::SceneObject& canvas);

 private:
  void BuildHeader(ListObjects& list);
  ListScroller& BuildRow(ListObjects& list);
  void BuildCard(ListObjects& list, int32_t number);
  void BuildCardMarks(ListObjects& list, int32_t number, engine::SceneObject& card);
  void BuildIndicator(ListObjects& list, ListScroller& scroller);
  void BuildDesktopInput(ListObjects& list, ListScroller& scroller);

  UiBuilder& _ui;
};

}  // namespace UXUI
