/*
 * Keeps a number within a range and shows it by moving the anchors of a fill and a handle. Value
 * changes from code and from the pointer meet in Set, which clamps, ignores an unchanged result,
 * refreshes the layout and fires the event only on the pointer's path. A copy carries its parts as
 * paths until Awake swaps them for its own.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

namespace {

float& AxisOf(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// The path of `part` below `root` ("a/b"), or none when it is not below it.
std::optional<std::string> PathBelow(const SceneObject& root, const RectTransform* part) {
  if (!part) {
    return std::nullopt;
  }
  std::string path;
  // Climbs from the part, putting each name in front: Fill under Area under the root gives
  // "Area/Fill". The root itself gives an empty path, which Resolve turns back into the root.
  for (const SceneObject* object = &part->sceneObject(); object; object = object->parent()) {
    if (object == &root) {
      return path;
    }
    path = path.empty() ? object->name() : object->name() + "/" + path;
  }
  return std::nullopt;
}

// `path` must hold a value. The result is null when nothing is found or the transform is not a
// RectTransform.
RectTransform* Resolve(const Transform& root, const std::optional<std::string>& path) {
  Transform* found = path->empty() ? const_cast<Transform*>(&root) : root.Find(*path);
  return found ? dynamic_cast<RectTransform*>(found) : nullptr;
}

}  // namespace

Slider::Slider(const Slider& other)
    : Selectable(other),
      IDragHandler(other),
      onValueChanged(other.onValueChanged),
      _minValue(other._minValue),
      _maxValue(other._maxValue),
      _value(other._value),
      _wholeNumbers(other._wholeNumbers),
      _direction(other._direction),
      _fillRect(other._fillRect),
      _handleRect(other._handleRect) {
  // A part outside the original's subtree gets no path, so Awake leaves the reference alone and
  // the copy shares that part.
  _fillPath = PathBelow(other.sceneObject(), other._fillRect.get());
  _handlePath = PathBelow(other.sceneObject(), other._handleRect.get());
}

float Slider::normalizedValue() const {
  if (_maxValue == _minValue) {
    return 0;
  }
  // An inverted range works too: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25.
  return std::clamp((_value - _minValue) / (_maxValue - _minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float fraction) {
  if (std::isnan(fraction)) {
    Set(fraction, false);  // refused there
    return;
  }
  Set(_minValue + std::clamp(fraction, 0.0f, 1.0f) * (_maxValue - _minValue), false);
}

void Slider::SetMinValue(float minValue) {
  _minValue = minValue;
  Set(_value, false);
  // Set returns early when the value stays the same, yet its fraction may have moved: 5 is 0.5 of
  // 0..10 but 0 of 5..10.
  UpdateVisuals();
}

void Slider::SetMaxValue(float maxValue) {
  _maxValue = maxValue;
  Set(_value, false);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool wholeNumbers) {
  _wholeNumbers = wholeNumbers;
  Set(_value, false);
  UpdateVisuals();
}

void Slider::SetDirection(SliderDirection direction) {
  _direction = direction;
  UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* rect) {
  _fillRect = rect;
  UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rect) {
  _handleRect = rect;
  UpdateVisuals();
}

void Slider::OnPointerDown(PointerEventData& eventData) {
  Selectable::OnPointerDown(eventData);
  if (IsInteractable()) {
    SetFromPointer(eventData);
  }
}

void Slider::OnDrag(PointerEventData& eventData) {
  if (IsInteractable()) {
    SetFromPointer(eventData);
  }
}

void Slider::Awake() {
  Selectable::Awake();
  if (_fillPath) {
    _fillRect = Resolve(transform(), _fillPath);
    _fillPath.reset();
  }
  if (_handlePath) {
    _handleRect = Resolve(transform(), _handlePath);
    _handlePath.reset();
  }
  UpdateVisuals();
}

float Slider::Clamp(float value) const {
  // std::clamp needs its low bound first, so an inverted range is sorted here.
  float low = std::min(_minValue, _maxValue);
  float high = std::max(_minValue, _maxValue);
  value = std::clamp(value, low, high);
  return _wholeNumbers ? std::round(value) : value;
}

void Slider::Set(float value, bool notify) {
  // NaN equals nothing, so it would pass the comparison below and be stored.
  if (std::isnan(value)) {
    if (!_loggedNan) {
      _loggedNan = true;
      Log::Warning("Slider " + sceneObject().name() + ": ignored a value that is not a number");
    }
    return;
  }
  float clamped = Clamp(value);
  // Compared after clamping and rounding, so dragging past an end fires nothing more.
  if (clamped == _value) {
    return;
  }
  _value = clamped;
  // The value and layout are updated before the handlers run, so they see the new state.
  UpdateVisuals();
  if (notify) {
    onValueChanged.Invoke(_value);
  }
}

int Slider::axis() const {
  return _direction == SliderDirection::LeftToRight || _direction == SliderDirection::RightToLeft ? 0 : 1;
}

bool Slider::reversed() const {
  return _direction == SliderDirection::RightToLeft || _direction == SliderDirection::TopToBottom;
}

void Slider::UpdateVisuals() {
  float n = normalizedValue();
  float at = reversed() ? 1 - n : n;
  if (RectTransform* fill = _fillRect.get()) {
    Vector2 low{0, 0};
    Vector2 high{1, 1};
    // The fill moves only its far edge: at n = 0.3, LeftToRight sets high.x to 0.3 and RightToLeft
    // sets low.x to 0.7.
    AxisOf(reversed() ? low : high, axis()) = at;
    fill->SetAnchorMin(low);
    fill->SetAnchorMax(high);
  }
  if (RectTransform* handle = _handleRect.get()) {
    Vector2 low{0, 0};
    Vector2 high{1, 1};
    // Both anchors share one position along the axis, so the handle travels without stretching
    // that way.
    AxisOf(low, axis()) = at;
    AxisOf(high, axis()) = at;
    handle->SetAnchorMin(low);
    handle->SetAnchorMax(high);
  }
}

RectTransform& Slider::SlideArea() const {
  for (RectTransform* part : {_handleRect.get(), _fillRect.get()}) {
    if (part && part->parent()) {
      if (auto* area = dynamic_cast<RectTransform*>(part->parent())) {
        return *area;
      }
    }
  }
  return static_cast<RectTransform&>(transform());
}

void Slider::SetFromPointer(const PointerEventData& eventData) {
  RectTransform& area = SlideArea();
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, eventData.position, local)) {
    return;
  }
  Rect rect = area.rect();
  float start = axis() == 0 ? rect.xMin() : rect.yMin();
  float size = axis() == 0 ? rect.width : rect.height;
  // Avoids dividing by zero; the value stays as it was.
  if (size <= 0) {
    return;
  }
  // With start -50 and size 200, a local x of 0 gives 0.25, which a reversed slider turns into
  // 0.75.
  float n = std::clamp(((axis() == 0 ? local.x : local.y) - start) / size, 0.0f, 1.0f);
  if (reversed()) {
    n = 1 - n;
  }
  Set(_minValue + n * (_maxValue - _minValue), true);
}

}  // namespace engine
