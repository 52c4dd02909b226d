/*
 * Turns wheel and key input into moves of the row, and keeps a ring on one card. Update reads the
 * keys and hands a card number to ShowFocus, which scrolls the row and places the ring; _ringShown
 * decides whether a key press reveals the ring or acts on the focused card. OnEnable sets the card
 * to begin from, which the next reveal uses up.
 */
#include "screens/scenes/ListDesktopInput.h"

#include <algorithm>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "screens/ParentGate.h"
#include "screens/ScreenTimeBreak.h"
#include "screens/ScreenUtil.h"
#include "services/AdsControl.h"

namespace UXUI {

using engine::Input;
using engine::KeyCode;

// Both axes share one sign: a y of -1 or an x of 1 gives -150, and a negative move shows later
// entries.
void ListDesktopInput::OnScroll(engine::PointerEventData& eventData) {
  if (ListScroller* row = scroller.get()) {
    row->ScrollBy((eventData.scrollDelta.y - eventData.scrollDelta.x) * kWheelStep);
  }
}

std::optional<int> ListDesktopInput::focused() const {
  return _ringShown ? std::optional<int>(_focus) : std::nullopt;
}

// Back on the list, the keys start from the card started last.
void ListDesktopInput::OnEnable() {
  AdsControl* ads = AdsControl::Instance();
  _startAt.reset();
  if (ads && ads->selectListNumber >= 0 && ads->selectListNumber < EpisodeCatalogue::kCount) {
    _startAt = ads->selectListNumber;
  }
}

void ListDesktopInput::OnDisable() { HideFocus(); }

bool ListDesktopInput::Blocked() const {
  ParentGate* gate = engine::FindObjectOfType<ParentGate>();
  return ScreenUtil::PopupOpen() || (gate && gate->IsOpen()) || ScreenTimeBreak::Shown();
}

void ListDesktopInput::Update() {
  // Comes before the Blocked check, so a press hides the ring even while a popup is open.
  if (Input::GetMouseButtonDown()) {
    HideFocus();
  }
  if (Blocked()) {
    return;
  }
  bool left = Input::GetKeyDown(KeyCode::LeftArrow);
  bool right = Input::GetKeyDown(KeyCode::RightArrow);
  bool press = Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::Space);
  if (!left && !right && !press) {
    return;
  }
  // The first key only reveals the ring, even Return, so no card is pressed before the focus
  // shows.
  if (!_ringShown) {
    ShowFocus(_startAt.value_or(FirstInView()));
    _startAt.reset();
    return;
  }
  if (left || right) {
    ShowFocus(std::clamp(_focus + (right ? 1 : -1), 0, EpisodeCatalogue::kCount - 1));
    return;
  }
  engine::Button* card = cards[static_cast<size_t>(_focus)].get();
  // The handler is invoked directly, so the button's state is tested here first.
  if (card && card->IsInteractable()) {
    engine::Log::Info("list key: entry " + std::to_string(_focus));
    card->onClick.Invoke();
  }
}

float ListDesktopInput::CentreOf(int card) const {
  engine::Button* button = cards[static_cast<size_t>(card)].get();
  auto* rect = button ? dynamic_cast<engine::RectTransform*>(&button->transform()) : nullptr;
  return rect ? rect->anchoredPosition().x : 0;
}

// Only left edges are tested: with the row at -100, a card centred at 180 starts at 40 and is
// passed over, while one centred at 484 starts at 344 and is taken.
int ListDesktopInput::FirstInView() const {
  ListScroller* row = scroller.get();
  float shownLeft = row ? -row->position() : 0;
  for (int card = 0; card < EpisodeCatalogue::kCount; ++card) {
    if (CentreOf(card) - kCardHalfWidth >= shownLeft) {
      return card;
    }
  }
  return EpisodeCatalogue::kCount - 1;
}

void ListDesktopInput::ShowFocus(int card) {
  _focus = card;
  _ringShown = true;
  float centre = CentreOf(card);
  if (ListScroller* row = scroller.get()) {
    row->ScrollToShow(centre - kCardHalfWidth, centre + kCardHalfWidth, kKeepInView);
  }
  if (engine::RectTransform* ring = focusRing.get()) {
    ring->SetAnchoredPosition({centre, ring->anchoredPosition().y});
    ring->sceneObject().SetActive(true);
  }
}

void ListDesktopInput::HideFocus() {
  _ringShown = false;
  if (engine::RectTransform* ring = focusRing.get()) {
    ring->sceneObject().SetActive(false);
  }
}

}  // namespace UXUI
