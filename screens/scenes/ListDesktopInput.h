#pragma once
// UXUI::ListDesktopInput: the episode list for a mouse, a touchpad, a keyboard or a remote. It
// sits on the list screen's root, so a wheel anywhere over the list reaches it.
//
//  - Wheel and touchpad: each notch (down or right) scrolls the row kWheelStep canvas units on
//    towards the later entries; up or left back. A touchpad's fractions scroll as much smaller.
//  - Keys, while the list is shown and no question, gate or break screen is over it: Left and Right move a
//    focus ring over the cards (the first press shows it on the first card in full view, or on
//    the card started last), and the row scrolls to keep the focused card in view; Return or
//    Space presses the focused card, as a tap on it would (its bound handler runs). A pointer
//    press hides the ring.
//
// Set by the scene builder: `scroller`, the cards' buttons in list order and the ring (a child
// of the row's content, drawn over the cards). Main thread only.

#include <array>
#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/scenes/ListScroller.h"

namespace UXUI {

class ListDesktopInput : public engine::Behaviour, public engine::IScrollHandler {
 public:
  static constexpr float kWheelStep = 150;  // canvas units per wheel notch: about half a card
  static constexpr float kCardHalfWidth = 140;  // canvas units
  static constexpr float kKeepInView = 24;      // units left beside a focused card: the gap

  engine::Ref<ListScroller> scroller;
  std::array<engine::Ref<engine::Button>, EpisodeCatalogue::kCount> cards;
  engine::Ref<engine::RectTransform> focusRing;

  void OnScroll(engine::PointerEventData& eventData) override;

  // The focused card while the ring shows.
  std::optional<int> focused() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // keys and clicks come with input

 private:
  bool Blocked() const;
  int FirstInView() const;
  float CentreOf(int card) const;
  void ShowFocus(int card);
  void HideFocus();

  int _focus = 0;
  bool _ringShown = false;
  std::optional<int> _startAt;  // the card started last, where the ring first shows
};

}  // namespace UXUI
