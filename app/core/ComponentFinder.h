#pragma once
// ComponentFinder: finds components and buttons of the loaded scenes by name at run time, for
// automation scripts and desktop keys. The engine has no reflection, so a component's type is
// its dotted C++ name (engine/core/TypeName.h): "UXUI.VideoPlayerBackground". A wanted type
// matches that full name or a tail of it after a dot: "VideoPlayerBackground".
//
// "Active" means on an object that is active in the hierarchy and, for a behaviour, enabled.
// A point "reaches" a target when the UI's raycast (EventSystem::Raycast) at that point hits the
// target's object or one below it; for a button, when the nearest click handler of the hit is
// the button's object, as the EventSystem decides a click. Points are screen pixels, origin
// bottom left. Failures are messages for the script's log line. Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Result.h"
#include "engine/ui/Button.h"

namespace app {

class ComponentFinder {
 public:
  // The dotted type name of `component`'s dynamic type.
  static const std::string& TypeNameOf(const engine::Component& component);
  static bool TypeMatches(const engine::Component& component, std::string_view wanted);
  static bool IsActive(const engine::Component& component);

  // Every component of type `type` on loaded objects, inactive ones included, in creation order.
  static std::vector<engine::Component*> FindAll(std::string_view type);
  // The first active one: "no active component of type X" (with how many inactive ones exist).
  static engine::Result<engine::Component*> FindActive(std::string_view type);

  // The point at `fraction` of the component's rectangle (0..1, bottom left (0, 0)); a failure
  // when its object has no RectTransform.
  static engine::Result<engine::Vector2> PointOf(const engine::Component& component, engine::Vector2 fraction);
  // A failure naming what the pointer would hit instead, or that the point is off the screen.
  static engine::Result<void> CheckReaches(const engine::Component& target, engine::Vector2 point);

  // The first active, interactable button bound to `handler` ("Type.Handler", any argument when
  // `argument` is empty) that the pointer reaches at its centre; a failure says which of these
  // was missing.
  static engine::Result<engine::Button*> FindButton(std::string_view handler,
                                                    const std::optional<std::string>& argument);
  // The centre of `button`'s rectangle.
  static engine::Vector2 CentreOf(const engine::Button& button);

 private:
  static engine::Result<void> CheckOnScreen(engine::Vector2 point);
  // The nearest object from `hit` upwards that takes clicks, as the EventSystem picks it.
  static engine::SceneObject* ClickTargetAt(engine::SceneObject* hit);
};

}  // namespace app
