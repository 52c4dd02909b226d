#pragma once
// UXUI::CoverScreenCanvas: lets a canvas cover the whole window at the scale of the 1920 x 1080
// canvas. A plain canvas keeps the reference shape and is letterboxed on a window of another
// shape; this one widens (or heightens) its reference resolution to the window's shape, so its
// edges reach the window's edges while a canvas unit stays the same size on the screen as on the
// player's canvas. What is anchored to the middle stays where it is on a 16:9 window; what is
// anchored to an edge follows that edge.
//
// `cover` (optional) is a rectangle anchored to the middle, kept at the smallest 16:9 size that
// covers the canvas: a full-screen picture, cut at two edges rather than stretched.
//
// It refits when the window's size changes. Set by the scene builder before Awake; it sits on the
// canvas's own object. Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"
#include "foundation/ComponentMembers.h"

namespace UXUI {

class CoverScreenCanvas : public engine::Behaviour {
 public:
  static constexpr engine::Vector2 kReference{1920, 1080};

  // Any thread. The reference resolution that covers a window of `screen` pixels.
  static engine::Vector2 ReferenceFor(engine::Vector2 screen);
  // Main thread only. The same for the current screen.
  static engine::Vector2 CurrentReference();

  engine::Ref<engine::RectTransform> cover;

  UX_MEMBERS(CoverScreenCanvas, void, UX_FIELD(cover));

 protected:
  void Awake() override;
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // follows the window size

 private:
  void Fit();

  engine::Vector2 _fittedFor{0, 0};  // screen pixels of the last fit
};

}  // namespace UXUI
