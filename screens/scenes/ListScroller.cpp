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

void ListScroller::ScrollTo(float x) {
  if (engine::RectTransform* rect = content.get()) {
    engine::Vector2 at = rect->anchoredPosition();
    rect->SetAnchoredPosition({std::clamp(x, farEnd(), 0.0f), at.y});
  }
}

void ListScroller::OnBeginDrag(engine::PointerEventData&) {
  _dragging = true;
  _velocity = 0;
  _dragVelocity = 0;
}

void ListScroller::OnDrag(engine::PointerEventData& eventData) {
  engine::RectTransform* rect = content.get();
  if (!rect) {
    return;
  }
  float moved = eventData.delta.x * UnitsPerPixel();
  ScrollTo(rect->anchoredPosition().x + moved);
  double dt = engine::Time::deltaTime();
  if (dt > 0) {
    // Smoothed, so one uneven frame does not decide the flick.
    _dragVelocity = 0.5f * _dragVelocity + 0.5f * static_cast<float>(moved / dt);
  }
}

void ListScroller::OnEndDrag(engine::PointerEventData&) {
  _dragging = false;
  _velocity = _dragVelocity;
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
