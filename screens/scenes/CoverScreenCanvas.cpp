/*
 * Fits the canvas at creation and again at any update that finds another screen size. The
 * reference resolution is worked out first, and the cover picture is then sized from it.
 */
#include "screens/scenes/CoverScreenCanvas.h"

#include <algorithm>

#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"

namespace UXUI {

namespace {

engine::Vector2 ScreenSize() {
  return {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

}  // namespace

engine::Vector2 CoverScreenCanvas::ReferenceFor(engine::Vector2 screen) {
  // Written as a negation so that a NaN size falls back to the plain reference too, as a zero one
  // does.
  if (!(screen.x > 0 && screen.y > 0)) {
    return kReference;
  }
  // The 1920 x 1080 canvas's scale on this screen; at it this canvas spans the whole screen.
  float scale = std::min(screen.x / kReference.x, screen.y / kReference.y);
  // A 1024 x 768 screen has scale 0.533, the smaller ratio, giving 1920 x 1440.
  return {screen.x / scale, screen.y / scale};
}

engine::Vector2 CoverScreenCanvas::CurrentReference() { return ReferenceFor(ScreenSize()); }

void CoverScreenCanvas::Awake() { Fit(); }

void CoverScreenCanvas::Update() { Fit(); }

void CoverScreenCanvas::Fit() {
  engine::Vector2 screen = ScreenSize();
  auto* canvas = GetComponent<engine::Canvas>();
  if (!canvas || screen == _fittedFor) {
    return;
  }
  _fittedFor = screen;
  engine::Vector2 reference = ReferenceFor(screen);
  canvas->SetReferenceResolution(reference);
  if (engine::RectTransform* picture = cover.get()) {
    // For 1920 x 1440 the larger ratio, 1.333, makes the picture 2560 x 1440.
    float grow = std::max(reference.x / kReference.x, reference.y / kReference.y);
    picture->SetSizeDelta(kReference * grow);
  }
}

}  // namespace UXUI
