/*
 * Refits the track's width when the screen size differs from that of the last fit.
 */
#include "screens/scenes/ScrollTrackFit.h"

#include "engine/render/Graphics.h"
#include "screens/scenes/CoverScreenCanvas.h"
#include "screens/scenes/EpisodeListBuilder.h"

namespace UXUI {

void ScrollTrackFit::Fit() {
  engine::Vector2 screen{static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
  engine::RectTransform* target = track.get();
  // A missing track returns before _fittedFor is stored, so the fit still happens once there is
  // one.
  if (!target || screen == _fittedFor) {
    return;
  }
  _fittedFor = screen;
  float width = EpisodeListBuilder::TrackWidth(CoverScreenCanvas::ReferenceFor(screen).x);
  target->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width);
}

}  // namespace UXUI
