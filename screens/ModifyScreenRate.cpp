/*
 * Lays out the header and the scroll indicator from recorded starting places, and hands taps on to
 * the overlays. Awake records, fits and labels; Update refits when the screen size differs from
 * the one fitted last, then places the indicator from the content's scroll. Fitting moves the
 * header relative to where it stands, so its recorded places must be restored before each new fit.
 * A tapped number is left in the shared AdsControl before an overlay is asked to start.
 */
#include "screens/ModifyScreenRate.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "screens/BaseContentsUI.h"
#include "screens/BaseContentsUIFull.h"
#include "screens/ScreenUtil.h"
#include "services/AdsControl.h"

namespace UXUI {

namespace {

// How much the header shrinks (scaleCut), drops (drop) and spreads (spread) on a wide screen,
// by how far its aspect exceeds 5:3.
struct HeaderFit {
  // Part taken off the full scale: 0.28 draws the object at 0.72.
  float scaleCut = 0;
  // Drop and spread count in hundreds of units, since FitHeader multiplies them by 100: a drop of
  // 0.9 lowers by 90.
  float drop = 0;
  float spread = 0;
};

// The fit goes in steps, with the larger threshold tested first. An aspect of 2.1 exceeds the base
// by about 0.43 and gets the strongest fit, 2.0 exceeds it by about 0.33 and gets the middle one,
// and 16:9 by about 0.11 and gets zeros, which change nothing.
HeaderFit FitFor(float excess) {
  if (excess >= 0.38f) {
    return {0.28f, 0.9f, 0.3f};
  }
  if (excess >= 0.3f) {
    return {0.2f, 0.8f, 0.2f};
  }
  return {};
}

// Adds to the present world position, so repeated calls pile up; an unset object is passed over.
void Move(const engine::Ref<engine::SceneObject>& object, float dx, float dy) {
  if (engine::SceneObject* target = object.get()) {
    engine::Vector3 at = target->transform().position();
    target->transform().SetPosition({at.x + dx, at.y + dy, at.z});
  }
}

// Sets the scale outright, unlike Move, so a scale the object had before is replaced.
void Scale(const engine::Ref<engine::SceneObject>& object, float scale) {
  if (engine::SceneObject* target = object.get()) {
    target->transform().SetLocalScale({scale, scale, 1});
  }
}

// Cuts the fraction toward zero: 12.7 gives 12 and -12.7 gives -12. An unset object counts as 0.
float TruncatedX(const engine::Ref<engine::SceneObject>& object) {
  engine::SceneObject* target = object.get();
  return target ? std::trunc(target->transform().position().x) : 0.0f;
}

engine::Text* ChildText(engine::SceneObject& entry, const char* name) {
  engine::Transform* child = entry.transform().Find(name);
  return child ? child->GetComponent<engine::Text>() : nullptr;
}

void SetText(engine::Text* text, const std::string& value, int fontSize) {
  if (text) {
    text->SetText(value);
    text->SetFontSize(fontSize);
  }
}

void ShowMarker(engine::SceneObject& entry, bool shown) {
  if (engine::Transform* marker = entry.transform().Find("play")) {
    marker->sceneObject().SetActive(shown);
  }
}

}  // namespace

void ModifyScreenRate::Awake() {
  _instance = this;
  // Must come before FitHeader, which moves and scales these objects; otherwise Refit would start
  // from places already fitted.
  _header = {Record(logo), Record(red), Record(yellow)};
  FitHeader();
  StartRoutine(AnimateCharacters());
  LabelEntries();
  _content = Record(objContent);
  _indicator = Record(smallScroll);
  RecordScrollStart();
}

engine::Vector2 ModifyScreenRate::ScreenSize() {
  return {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

ModifyScreenRate::Place ModifyScreenRate::Record(const engine::Ref<engine::SceneObject>& object) {
  Place place;
  place.object = object;
  if (engine::SceneObject* target = object.get()) {
    engine::Transform& transform = target->transform();
    place.localPosition = transform.localPosition();
    place.localScale = transform.localScale();
    if (auto* rect = dynamic_cast<engine::RectTransform*>(&transform)) {
      place.anchoredPosition = rect->anchoredPosition();
    }
  }
  return place;
}

void ModifyScreenRate::Restore(const Place& place) {
  engine::SceneObject* target = place.object.get();
  if (!target) {
    return;
  }
  engine::Transform& transform = target->transform();
  transform.SetLocalScale(place.localScale);
  // A UI object gets its anchored position back instead of its local one, so that it lands
  // correctly under a parent whose size has changed since.
  if (auto* rect = dynamic_cast<engine::RectTransform*>(&transform)) {
    rect->SetAnchoredPosition(place.anchoredPosition);
  } else {
    transform.SetLocalPosition(place.localPosition);
  }
}

void ModifyScreenRate::RecordScrollStart() {
  conPosX = TruncatedX(objContent);
  barPosX = TruncatedX(smallScroll);
}

// The screen's size changed: the header is fitted from its own layout, and the starting places
// are those of the unscrolled content and indicator on the new screen; the content keeps its
// scroll, and the next indicator update follows it. The scene's canvases and the list's track,
// made before this component, have followed the new size in this frame's updates already.
void ModifyScreenRate::Refit() {
  for (const Place& place : _header) {
    Restore(place);
  }
  FitHeader();
  // Keeps the present scroll while the content is put back to its unscrolled place and measured.
  // Without this detour the scrolled place would count as the start, and the indicator would jump
  // back to its beginning.
  Place scrolled = Record(objContent);
  Restore(_content);
  Restore(_indicator);
  RecordScrollStart();
  Restore(scrolled);
}

void ModifyScreenRate::FitHeader() {
  // Stored before the early return, so a screen that needs no fit is not refitted every frame.
  _fittedFor = ScreenSize();
  float aspect = _fittedFor.x / _fittedFor.y;
  // The negated form also returns for a NaN aspect, which a 0 by 0 screen gives.
  if (!(aspect > kBaseAspect)) {
    return;
  }
  HeaderFit fit = FitFor(aspect - kBaseAspect);
  for (const auto* object : {&logo, &red, &yellow}) {
    Scale(*object, 1 - fit.scaleCut);
  }
  // The logo goes left by its scale cut, not by the spread. In the strongest fit it moves 28 left
  // and 90 down, while red moves 30 left and yellow 30 right.
  Move(logo, -100 * fit.scaleCut, -100 * fit.drop);
  Move(red, -100 * fit.spread, -100 * fit.drop);
  Move(yellow, 100 * fit.spread, -100 * fit.drop);
}

void ModifyScreenRate::LabelEntries() {
  for (int32_t number = 0; number < EpisodeCatalogue::kCount; ++number) {
    engine::SceneObject* entry = objList[static_cast<size_t>(number)].get();
    if (!entry) {
      engine::Log::Error("ModifyScreenRate: list entry " + std::to_string(number) + " is not set");
      continue;
    }
    LabelEntry(number, *entry);
  }
}

void ModifyScreenRate::LabelEntry(int32_t number, engine::SceneObject& entry) {
  // Entry 7's title is the longest of the season and gets a smaller size; the movie's is between.
  int titleSize = number == 7 ? 11 : (number == EpisodeCatalogue::kMovie ? 12 : 13);
  int32_t language = ScreenUtil::LanguageCode();
  bool korean = EpisodeCatalogue::IsKorean(language);
  bool movie = number == EpisodeCatalogue::kMovie;
  std::string series = korean ? (movie ? EpisodeCatalogue::kMovieSeriesTitleKorean : EpisodeCatalogue::kSeriesTitleKorean)
                              : (movie ? kMovieSeriesTitle : kSeriesTitle);
  engine::Text* title1 = ChildText(entry, "title_1");
  engine::Text* title2 = ChildText(entry, "title_2");
  engine::Text* label = ChildText(entry, "text_vod");
  // A missing text is only logged; the texts that do exist are still filled in below.
  if (!title1 || !title2 || !label) {
    engine::Log::Error("ModifyScreenRate: list entry " + std::to_string(number) +
                       " lacks a title_1, title_2 or text_vod text");
  }
  if (title1) {
    title1->SetText(series);
  }
  SetText(title2, std::string(EpisodeCatalogue::ListTitle(language, number)), titleSize);
  SetText(label, EpisodeCatalogue::ListLabel(language, number), 12);
  ShowMarker(entry, false);
}

void ModifyScreenRate::Update() {
  // Runs before the indicator is placed, so the formula below uses starting places that belong to
  // the present screen.
  if (ScreenSize() != _fittedFor) {
    Refit();
  }
  engine::SceneObject* indicator = smallScroll.get();
  if (!indicator || !objContent) {
    return;
  }
  engine::Vector3 at = indicator->transform().position();
  // Worked out from the starting places each frame, so no rounding builds up. With starts of 500
  // for the content and 100 for the indicator, content now at 400 gives 100 + 100 * 0.43 = 143.
  float x = barPosX + (conPosX - TruncatedX(objContent)) * kIndicatorRate;
  indicator->transform().SetPosition({x, at.y, at.z});
}

// Never ends by itself; the first change, from frame 0 to 1, comes after one full wait.
engine::Routine ModifyScreenRate::AnimateCharacters() {
  for (;;) {
    co_await engine::WaitSeconds(kAnimationSeconds);
    aniFrame = aniFrame == 1 ? 0 : 1;
    ShowFrame(aniFrame);
  }
}

void ModifyScreenRate::ShowFrame(int32_t frame) {
  if (char_Sprite.size() < 4) {
    return;  // the scene gave no animation frames
  }
  if (engine::Image* image = img_red.get()) {
    image->SetSprite(char_Sprite[static_cast<size_t>(frame)]);
  }
  if (engine::Image* image = img_yellow.get()) {
    // Yellow's frames follow red's two, so frame 0 takes sprite 2 and frame 1 takes sprite 3.
    image->SetSprite(char_Sprite[static_cast<size_t>(frame + 2)]);
  }
}

void ModifyScreenRate::OnListClick(std::string_view listID) {
  int32_t number = 0;
  auto [end, error] = std::from_chars(listID.data(), listID.data() + listID.size(), number);
  // The whole text must be used up, so "7a" is refused, and so is a number too large for int32_t.
  // "-1" does parse and is left to the catalogue check in the other overload.
  if (listID.empty() || error != std::errc() || end != listID.data() + listID.size()) {
    engine::Log::Error("OnListClick: \"" + std::string(listID) + "\" is not a decimal list number");
    return;
  }
  OnListClick(number);
}

// Sets every entry's marker, so the one shown before needs no tracking; a number outside the list
// hides them all.
void ModifyScreenRate::MarkPlaying(int32_t number) {
  for (size_t entry = 0; entry < objList.size(); ++entry) {
    if (engine::SceneObject* object = objList[entry].get()) {
      ShowMarker(*object, static_cast<int32_t>(entry) == number);
    }
  }
}

void ModifyScreenRate::OnListClick(int32_t listID) {
  if (!EpisodeCatalogue::IsInCatalogue(listID)) {
    engine::Log::Error("OnListClick: there is no list entry " + std::to_string(listID));
    return;
  }
  curListNumber = listID;
  uxBase = engine::FindObjectOfType<BaseContentsUI>();
  uxBaseFull = engine::FindObjectOfType<BaseContentsUIFull>();
  AdsControl* ads = ScreenUtil::Ads("OnListClick");
  if (ads) {
    ads->selectListNumber = curListNumber;
  }
  MarkPlaying(curListNumber);
  // Without the app controller the marker has still moved, but the layout is unknown and no
  // overlay is started.
  if (!ads) {
    return;
  }
  if (ads->bCurScreen) {
    if (BaseContentsUIFull* overlay = uxBaseFull.get()) {
      overlay->OnFirstStartBtn();
    }
  } else if (BaseContentsUI* overlay = uxBase.get()) {
    overlay->OnFirstStartBtn();
  }
}

}  // namespace UXUI
