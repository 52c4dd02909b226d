#pragma once
// A manual-clock runtime with a headless screen of a chosen size, an EventSystem in its input
// step, and helpers that build UI objects and feed the pointer one frame at a time.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/FramePump.h"

namespace ui_test {

struct Layout {
  engine::Vector2 anchorMin{0.5f, 0.5f};
  engine::Vector2 anchorMax{0.5f, 0.5f};
  engine::Vector2 pivot{0.5f, 0.5f};
  engine::Vector2 size{100, 100};      // sizeDelta
  engine::Vector2 position{0, 0};      // anchoredPosition
};

class UiWorld {
 public:
  UiWorld(int width, int height)
      : graphics(engine::Graphics::Create({.width = width, .height = height, .backend = engine::GraphicsBackend::Headless})) {
    engine::Input::Reset();
    // As the window's pump does: a frame nobody fed starts with no pointer events.
    runtime.SetInputStep([this] {
      if (!_fed) {
        engine::Input::BeginFrame();
      }
      _fed = false;
      events.Process();
    });
  }

  engine::SceneObject& MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    auto& object = engine::SceneObject::Create(name);
    object.AddComponent<engine::Canvas>().SetSortingOrder(sortingOrder);
    return object;
  }

  // An object with a RectTransform laid out by `layout` under `parent`.
  engine::SceneObject& MakeRect(const std::string& name, engine::SceneObject& parent, const Layout& layout = {}) {
    auto& object = engine::SceneObject::Create(name);
    object.transform().SetParent(&parent.transform(), false);
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.SetAnchorMin(layout.anchorMin);
    rect.SetAnchorMax(layout.anchorMax);
    rect.SetPivot(layout.pivot);
    rect.SetSizeDelta(layout.size);
    rect.SetAnchoredPosition(layout.position);
    return object;
  }

  engine::Image& MakeImage(const std::string& name, engine::SceneObject& parent, const Layout& layout = {},
                           engine::Color color = engine::Color::White()) {
    auto& image = MakeRect(name, parent, layout).AddComponent<engine::Image>();
    image.SetColor(color);
    return image;
  }

  // One frame whose pointer input is `pointer`, in order.
  void Frame(std::initializer_list<engine::PointerEvent> pointer) {
    testing_support::FeedPointer(pointer);
    _fed = true;
    runtime.Step(1.0 / 60);
  }

  static engine::Vector2 CentreOf(const engine::SceneObject& object) {
    auto corners = static_cast<const engine::RectTransform&>(object.transform()).GetWorldCorners();
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  }

  // A press and release at the object's centre in one frame.
  void Tap(const std::string& name) {
    engine::SceneObject* object = engine::SceneObject::Find(name);
    ASSERT_NE(object, nullptr) << name;
    engine::Vector2 at = CentreOf(*object);
    Frame({Down(at), Up(at)});
  }

  static engine::PointerEvent Down(engine::Vector2 p) { return {engine::PointerEvent::Kind::Down, p}; }
  static engine::PointerEvent Up(engine::Vector2 p) { return {engine::PointerEvent::Kind::Up, p}; }
  static engine::PointerEvent Move(engine::Vector2 p) { return {engine::PointerEvent::Kind::Move, p}; }

  engine::Runtime runtime{engine::Runtime::Options{.manualClock = true}};
  std::unique_ptr<engine::Graphics> graphics;
  engine::EventSystem events;

 private:
  bool _fed = false;
};

}  // namespace ui_test
