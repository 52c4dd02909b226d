#include "screens/scenes/ListScroller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace UXUI {

float ListScroller::UnitsPerPixel() const {
  engine::RectTransform* rect = content.get();
  engine::Transform* parent = rect ? rect->parent() : nullptr;
  float scale = parent ? parent->lossyScale().x : 1.0f;
  return scale > 0 ? 1.0f / scale : 1.0f;
}

float ListScroller::farEnd() const {
  engine::RectTransform* rect = content.get();
  if (!rect) {
    return 0;
  }
  float overflow = rect->rect().width - rect->parentRect().width;
  return overflow > 0 ? -overflow : 0;
}

float ListScroller::viewWidth() const {
  engine::RectTransform* rect = content.get();
  return rect ? rect->parentRect().width : 0;
}

float ListScroller::position() const {
  engine::RectTransform* rect = content.get();
  return rect ? rect->anchoredPosition().x : 0;
}

void ListScroller::ScrollTo(float x) {
  if (engine::RectTransform* rect = content.get()) {
    engine::Vector2 at = rect->anchoredPosition();
    rect->SetAnchoredPosition({std::clamp(x, farEnd(), 0.0f), at.y});
  }
}

void ListScroller::ScrollBy(float units) {
  _velocity = 0;
  ScrollTo(position() + units);
}

void ListScroller::ScrollToShow(float left, float right, float margin) {
  _velocity = 0;
  float x = position();
  float shownLeft = -x;  // the content's x at the area's left edge
  float shownRight = shownLeft + viewWidth();
  if (left - margin < shownLeft) {
    ScrollTo(-(left - margin));
  } else if (right + margin > shownRight) {
    ScrollTo(-(right + margin - viewWidth()));
  }
}

void ListScroller::OnBeginDrag(engine::PointerEventData&) {
  _dragging = true;
  _velocity = 0;
  _samples.clear();
  _samples.push_back({engine::Time::time(), position()});
}

void ListScroller::OnDrag(engine::PointerEventData& eventData) {
  if (!content.get()) {
    return;
  }
  ScrollTo(position() + eventData.delta.x * UnitsPerPixel());
  double now = engine::Time::time();
  _samples.push_back({now, position()});
  // Keep the newest sample at or before the window's start: where the row was then.
  while (_samples.size() > 1 && _samples[1].time <= now - kFlingWindow) {
    _samples.pop_front();
  }
}

// The speed over the last kFlingWindow seconds: where the row is now against where it was that
// long ago (the row stands still between samples). A drag that rested for the whole window has
// not moved in it, so it does not glide.
void ListScroller::OnEndDrag(engine::PointerEventData&) {
  _dragging = false;
  _velocity = 0;
  if (_samples.empty()) {
    return;
  }
  double now = engine::Time::time();
  double start = now - kFlingWindow;
  const Sample* then = &_samples.front();
  for (const Sample& sample : _samples) {
    if (sample.time <= start) {
      then = &sample;
    }
  }
  double span = now - std::max(then->time, start);
  if (span > 0) {
    _velocity = static_cast<float>((position() - then->x) / span);
  }
  _samples.clear();
}

void ListScroller::Update() {
  engine::RectTransform* rect = content.get();
  if (_dragging || !rect || _velocity == 0) {
    return;
  }
  auto dt = static_cast<float>(engine::Time::deltaTime());
  float before = rect->anchoredPosition().x;
  ScrollTo(before + _velocity * dt);
  _velocity *= std::pow(kGlideKeptPerSecond, dt);
  bool stuck = rect->anchoredPosition().x == before && dt > 0;  // at an end
  if (std::fabs(_velocity) < kGlideStopSpeed || stuck) {
    _velocity = 0;
  }
}

}  // namespace UXUI
