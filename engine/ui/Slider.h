#pragma once
// Slider: a value between minValue and maxValue, shown by a fill rectangle and a handle that
// are laid out from it, and set by the pointer: a press on the slider and every drag move put
// the value under the finger.
//
// onValueChanged fires only for changes made by the pointer, once per change of the value (a
// move that lands on the same value fires nothing). Code can never fire it by accident: every
// setter (SetValue, SetValueWithoutNotify, SetNormalizedValue, the range and wholeNumbers)
// changes the value silently, so a playback position written into a seek bar every frame does
// not seek. Code that wants the handlers to run calls onValueChanged.Invoke itself.
//
// Layout (direction LeftToRight; the other directions mirror or turn it): the fill rectangle's
// anchors become (0, 0)..(n, 1) and the handle's (n, 0)..(n, 1), n = normalizedValue, inside
// their parents. Pointer positions are read in the handle's parent rectangle (the slide area),
// else the fill's parent, else the slider's own rectangle. A value that is not a number is
// ignored (logged once per slider). Main thread only.

#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

enum class SliderDirection { LeftToRight = 0, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public IDragHandler {
 public:
  using RequiredComponents = ComponentList<RectTransform>;
  ENGINE_CLONEABLE(Slider)

  Slider() = default;
  // A copy of a slider whose fill and handle lie below it (an instantiated template) drives the
  // fill and handle of its own copied subtree, found again by path in Awake.
  Slider(const Slider& other);

  UIEvent<float> onValueChanged;

  float value() const { return _value; }
  // Sets the value (clamped, rounded with wholeNumbers) without firing onValueChanged.
  void SetValue(float value) { Set(value, false); }
  // The same as SetValue; the name says at the call site that nothing fires.
  void SetValueWithoutNotify(float value) { Set(value, false); }
  // The value as a fraction 0..1 of the range (0 for an empty range).
  float normalizedValue() const;
  void SetNormalizedValue(float fraction);

  float minValue() const { return _minValue; }
  void SetMinValue(float minValue);
  float maxValue() const { return _maxValue; }
  void SetMaxValue(float maxValue);
  bool wholeNumbers() const { return _wholeNumbers; }
  void SetWholeNumbers(bool wholeNumbers);
  SliderDirection direction() const { return _direction; }
  void SetDirection(SliderDirection direction);
  RectTransform* fillRect() const { return _fillRect.get(); }
  void SetFillRect(RectTransform* rect);
  RectTransform* handleRect() const { return _handleRect.get(); }
  void SetHandleRect(RectTransform* rect);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  bool useDragThreshold() const override { return false; }

 protected:
  void Awake() override;

 private:
  void Set(float value, bool notify);
  float Clamp(float value) const;
  void UpdateVisuals();
  void SetFromPointer(const PointerEventData& eventData);
  RectTransform& SlideArea() const;
  int axis() const;
  bool reversed() const;

  float _minValue = 0;
  float _maxValue = 1;
  float _value = 0;
  bool _wholeNumbers = false;
  SliderDirection _direction = SliderDirection::LeftToRight;
  Ref<RectTransform> _fillRect;
  Ref<RectTransform> _handleRect;
  std::optional<std::string> _fillPath;    // set on a copy until Awake resolves it
  std::optional<std::string> _handlePath;
  bool _loggedNan = false;
};

}  // namespace engine
