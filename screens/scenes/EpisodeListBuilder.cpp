#include "screens/scenes/EpisodeListBuilder.h"

#include <algorithm>
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "screens/ModifyScreenRate.h"
#include "screens/scenes/CoverScreenCanvas.h"
#include "screens/scenes/ListDesktopInput.h"
#include "screens/scenes/ListScrollBar.h"
#include "screens/scenes/CroppedFill.h"
#include "screens/scenes/ListCardMarks.h"
#include "screens/scenes/ListScroller.h"
#include "screens/scenes/ListThumbnails.h"
#include "screens/scenes/SceneArt.h"
#include "screens/scenes/ScrollTrackFit.h"

namespace UXUI {

namespace {

// Card picture pixels to a card's own units.
constexpr float kArt = EpisodeListBuilder::kCardScale / EpisodeListBuilder::kEntryScale;

// A card's place in its own units, from the card picture's top-left pixel numbers.
Box CardBox(float x, float y, float width, float height) {
  return Box::FromTopLeft(x * kArt, y * kArt, {width * kArt, height * kArt});
}

// Thumbnails that are not there yet show a colour of the series.
const std::array<engine::Color, 5> kThumbColours{{
    {0x4D / 255.0f, 0xB6 / 255.0f, 1, 1},
    {0x43 / 255.0f, 0xD1 / 255.0f, 0x9E / 255.0f, 1},
    {1, 0x9F / 255.0f, 0x45 / 255.0f, 1},
    {0xA9 / 255.0f, 0x8B / 255.0f, 1, 1},
    {1, 0x8C / 255.0f, 0xC6 / 255.0f, 1},
}};

// "tovik_5" for catalogue number 5: the last part of the clip's resource path.
std::string ClipName(int32_t number) {
  std::string path = EpisodeCatalogue::ClipPath(number);
  return path.substr(path.rfind('/') + 1);
}

// Places on the 16:9 layout, anchored to the top middle (x from the middle, y down from the top).
Box FromTopMiddle(float x, float y, engine::Vector2 size) { return Box::Anchored({0.5f, 1}, {x - 960, -y}, size); }

}  // namespace

float EpisodeListBuilder::TrackWidth(float viewWidth) {
  float thumb = SceneArt::SizeOf("scroll_thumb").x;
  float travel = ModifyScreenRate::kIndicatorRate * std::max(0.0f, kRowWidth - viewWidth);
  return std::clamp(travel + thumb, thumb, SceneArt::SizeOf("scroll_track").x);
}

ListObjects EpisodeListBuilder::Build(engine::SceneObject& canvas) {
  ListObjects list;
  list.root = &_ui.Rect("SelectList", canvas, Box::Fill());
  engine::Image& background =
      _ui.Picture("ListBackground", *list.root, Box::Centred(CoverScreenCanvas::kReference), "bg_list", true);
  if (auto* cover = canvas.GetComponent<CoverScreenCanvas>()) {
    cover->cover = background.rectTransform();
  }
  BuildHeader(list);
  ListScroller& scroller = BuildRow(list);
  BuildIndicator(list, scroller);
  BuildDesktopInput(list, scroller);
  return list;
}

void EpisodeListBuilder::BuildHeader(ListObjects& list) {
  list.logo = &_ui.Picture("logo", *list.root, FromTopMiddle(960, 215, SceneArt::SizeOf("logo")), "logo").sceneObject();
  list.redImage = &_ui.Picture("red", *list.root, FromTopMiddle(455, 255, SceneArt::SizeOf("char_red_1")), "char_red_1");
  list.yellowImage =
      &_ui.Picture("yellow", *list.root, FromTopMiddle(1465, 255, SceneArt::SizeOf("char_yellow_1")), "char_yellow_1");
  list.red = &list.redImage->sceneObject();
  list.yellow = &list.yellowImage->sceneObject();
}

ListScroller& EpisodeListBuilder::BuildRow(ListObjects& list) {
  // A see-through hit area over the whole row, so a drag between two cards scrolls as well.
  Box across;  // the whole width, 110 units below the middle
  across.anchorMin = {0, 0.5f};
  across.anchorMax = {1, 0.5f};
  across.position = {0, -110};
  across.size = {0, 380};
  engine::Image& viewport = _ui.Fill("ListViewport", *list.root, across, engine::Color::Clear(), true);
  Box row;
  row.anchorMin = row.anchorMax = {0, 0.5f};
  row.pivot = {0, 0.5f};
  row.size = {kRowWidth, 380};
  list.content = &_ui.Rect("ListContent", viewport.sceneObject(), row);
  auto& scroller = viewport.sceneObject().AddComponent<ListScroller>();
  scroller.content = static_cast<engine::RectTransform&>(list.content->transform());
  list.root->AddComponent<ListCardMarks>().scroller = scroller;
  list.root->AddComponent<ListThumbnails>().scroller = scroller;
  for (int32_t number = 0; number < EpisodeCatalogue::kCount; ++number) {
    BuildCard(list, number);
  }
  return scroller;
}

void EpisodeListBuilder::BuildCard(ListObjects& list, int32_t number) {
  Box place;
  place.anchorMin = place.anchorMax = {0, 0.5f};
  place.position = {kRowPadding + static_cast<float>(number) * (kCardWidth + kCardGap) + kCardWidth / 2, 0};
  place.size = {400 * kArt, 470 * kArt};
  engine::SceneObject& card = _ui.Rect("Entry_" + std::to_string(number), *list.content, place);
  card.transform().SetLocalScale({kEntryScale, kEntryScale, 1});
  auto& hit = card.AddComponent<engine::Image>();
  hit.SetColor(engine::Color::Clear());

  // The thumbnail lies under the card's frame, a little larger than its window so the frame's
  // rim covers its corners.
  auto& thumb = _ui.Rect("thumb", card, CardBox(200, 123, 360, 206)).AddComponent<engine::RawImage>();
  thumb.SetRaycastTarget(false);
  if (auto texture = SceneArt::Thumbnail(ClipName(number))) {
    thumb.SetTexture(std::move(texture));
    if (auto* thumbnails = list.root->GetComponent<ListThumbnails>()) {
      thumbnails->cards[static_cast<size_t>(number)] = {static_cast<engine::RectTransform&>(card.transform()), thumb};
    }
  } else {
    thumb.SetColor(kThumbColours[static_cast<size_t>(number) % kThumbColours.size()]);
  }
  engine::Image& frame = _ui.Picture("frame", card, Box::Fill(), "card_frame");

  _ui.Label("title_1", card, CardBox(200, 261, 340, 40), "", TextStyle{.size = 10, .color = palette::kGrape});
  _ui.Label("title_2", card, CardBox(200, 333, 352, 100), "", TextStyle{.size = 13});
  _ui.Label("text_vod", card, CardBox(103, 413, 150, 50), "", TextStyle{.size = 12});
  _ui.Picture("play", card, CardBox(200, 123, 120, 120), "card_play_marker");
  BuildCardMarks(list, number, card);

  auto& button = card.AddComponent<engine::Button>();
  button.SetTargetGraphic(&frame);
  list.entries[static_cast<size_t>(number)] = &card;
  list.buttons[static_cast<size_t>(number)] = &button;
}

// The progress bar along the thumbnail's lower edge, its fill cropped to the part watched, and
// the watched mark on the thumbnail's upper right corner; ListCardMarks shows them.
void EpisodeListBuilder::BuildCardMarks(ListObjects& list, int32_t number, engine::SceneObject& card) {
  auto* marks = list.root->GetComponent<ListCardMarks>();
  engine::SceneObject& bar = _ui.Picture("progress", card, CardBox(200, 204, 320, 20), "card_progress_track").sceneObject();
  Box fillBox = Box::Fill();
  fillBox.anchorMax = {0, 1};
  engine::SceneObject& fill = _ui.Rect("progress_fill", bar, fillBox);
  auto& fillImage = fill.AddComponent<engine::RawImage>();
  fillImage.SetTexture(_ui.art().Sprite("card_progress_fill")->texture());
  fillImage.SetRaycastTarget(false);
  fill.AddComponent<CroppedFill>();
  engine::SceneObject& watched = _ui.Picture("watched", card, CardBox(340, 64, 84, 84), "card_watched").sceneObject();
  bar.SetActive(false);
  watched.SetActive(false);
  if (marks) {
    ListCardMarks::Card& entry = marks->cards[static_cast<size_t>(number)];
    entry.card = static_cast<engine::RectTransform&>(card.transform());
    entry.progress = bar;
    entry.progressFill = static_cast<engine::RectTransform&>(fill.transform());
    entry.watched = watched;
  }
}

void EpisodeListBuilder::BuildIndicator(ListObjects& list, ListScroller& scroller) {
  engine::Vector2 size{TrackWidth(CoverScreenCanvas::CurrentReference().x), SceneArt::SizeOf("scroll_track").y};
  engine::Image& track = _ui.Picture("ScrollTrack", *list.root, Box::Anchored({0.5f, 0}, {0, 180}, size), "scroll_track");
  if (engine::Canvas* canvas = engine::Canvas::Of(*list.root)) {
    canvas->sceneObject().AddComponent<ScrollTrackFit>().track = track.rectTransform();
  }
  Box thumb;
  thumb.anchorMin = thumb.anchorMax = {0, 0.5f};
  thumb.position = {kThumbStart, 0};
  thumb.size = SceneArt::SizeOf("scroll_thumb");
  list.indicator = &_ui.Picture("ScrollThumb", track.sceneObject(), thumb, "scroll_thumb").sceneObject();
  // A see-through grip over the track, a finger tall, that takes the scroll bar's presses.
  engine::Image& grip = _ui.Fill("ScrollGrip", track.sceneObject(), Box::Fill(-kThumbStart / 2, -32, -kThumbStart / 2, -32),
                                 engine::Color::Clear(), true);
  grip.sceneObject().AddComponent<ListScrollBar>().scroller = scroller;
}

// The focus ring is the content's last child, over the cards; the input sits on the root, so a
// wheel anywhere over the list reaches it.
void EpisodeListBuilder::BuildDesktopInput(ListObjects& list, ListScroller& scroller) {
  Box ring;
  ring.anchorMin = ring.anchorMax = {0, 0.5f};
  ring.size = SceneArt::SizeOf("card_focus") * EpisodeListBuilder::kCardScale;
  engine::Image& focus = _ui.Picture("FocusRing", *list.content, ring, "card_focus");
  focus.sceneObject().SetActive(false);
  auto& input = list.root->AddComponent<ListDesktopInput>();
  input.scroller = scroller;
  input.focusRing = focus.rectTransform();
  for (size_t number = 0; number < list.buttons.size(); ++number) {
    input.cards[number] = list.buttons[number];
  }
}

}  // namespace UXUI
