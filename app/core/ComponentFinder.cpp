/*
 * Finds components and buttons in the running scene by name, and checks that a pointer at a given
 * place would really reach them. Lookups go through every live component, inactive ones included,
 * so that a failure can tell "does not exist" from "exists but is not active". The pointer checks
 * turn an object's rectangle into a screen point, reject points off the screen, then ask the
 * EventSystem what lies there. Failures are returned as text naming the object and the reason. The
 * cached type names are shared state without a lock.
 */
#include "app/core/ComponentFinder.h"

#include <cmath>
#include <map>
#include <typeindex>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeName.h"
#include "engine/core/World.h"
#include "engine/render/Graphics.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace app {

namespace {

// For messages: handler "Seek" with argument "10" reads "Seek(10)", and without an argument just
// "Seek".
std::string Describe(std::string_view handler, const std::optional<std::string>& argument) {
  return std::string(handler) + (argument ? "(" + *argument + ")" : "");
}

std::string Quoted(const engine::SceneObject& object) { return "'" + object.name() + "'"; }

std::string PointText(engine::Vector2 point) {
  return "(" + std::to_string(std::lround(point.x)) + ", " + std::to_string(std::lround(point.y)) + ")";
}

// Whether `object` has a live, enabled click handler, as the EventSystem counts one.
bool HandlesClicks(const engine::SceneObject& object) {
  // A component awaiting destruction no longer counts. One that is not a Behaviour has no enabled
  // state to ask for, so implementing the handler is enough.
  for (const auto& component : object.components()) {
    if (!dynamic_cast<engine::IPointerClickHandler*>(component.get()) || component->destroyPending()) {
      continue;
    }
    auto* behaviour = dynamic_cast<engine::Behaviour*>(component.get());
    if (!behaviour || behaviour->isActiveAndEnabled()) {
      return true;
    }
  }
  return false;
}

// The object itself counts as within, and a null `object` gives false, so a raycast result can be
// passed in unchecked.
bool IsWithin(const engine::SceneObject* object, const engine::SceneObject& ancestor) {
  for (; object; object = object->parent()) {
    if (object == &ancestor) {
      return true;
    }
  }
  return false;
}

}  // namespace

const std::string& ComponentFinder::TypeNameOf(const engine::Component& component) {
  // Entries are never removed, and a std::map keeps its elements in place when others are added,
  // so the returned reference stays valid.
  static std::map<std::type_index, std::string> names;  // main thread only, like every caller
  std::type_index type(typeid(component));
  auto found = names.find(type);
  if (found == names.end()) {
    found = names.emplace(type, engine::DottedTypeName(typeid(component))).first;
  }
  return found->second;
}

// Accepts the full dotted name or its tail after a dot. For "App.ListView" (12 characters),
// "ListView" (8) matches because index 12 - 8 - 1 = 3 holds the dot; "View" does not, as index 7
// holds a 't'. Equal lengths are settled by the first comparison, so the index cannot go below
// zero. An empty `wanted` is refused first, because every name ends with it.
bool ComponentFinder::TypeMatches(const engine::Component& component, std::string_view wanted) {
  const std::string& name = TypeNameOf(component);
  return !wanted.empty() &&
         (name == wanted || (name.ends_with(wanted) && name[name.size() - wanted.size() - 1] == '.'));
}

// A Behaviour can be disabled on an active object, so it is asked itself; any other component is
// as active as its object.
bool ComponentFinder::IsActive(const engine::Component& component) {
  if (auto* behaviour = dynamic_cast<const engine::Behaviour*>(&component)) {
    return behaviour->isActiveAndEnabled();
  }
  return component.sceneObject().activeInHierarchy();
}

std::vector<engine::Component*> ComponentFinder::FindAll(std::string_view type) {
  std::vector<engine::Component*> found;
  for (engine::Component* component : engine::FindObjectsOfType<engine::Component>(true)) {
    if (TypeMatches(*component, type)) {
      found.push_back(component);
    }
  }
  return found;
}

// The first active match wins; further active ones are not treated as ambiguous.
engine::Result<engine::Component*> ComponentFinder::FindActive(std::string_view type) {
  std::vector<engine::Component*> all = FindAll(type);
  for (engine::Component* component : all) {
    if (IsActive(*component)) {
      return component;
    }
  }
  std::string message = "no active component of type " + std::string(type);
  if (!all.empty()) {
    message +=
        " (" + std::to_string(all.size()) + " inactive, the first on " + Quoted(all.front()->sceneObject()) + ")";
  }
  return engine::Failure{message};
}

// `fraction` runs from {0, 0} at the bottom left to {1, 1} at the top right. With the origin at
// (100, 50), `across` (200, 0) and `up` (0, 40), {0.5, 0.5} gives (200, 70). Because the edges are
// used as vectors, the point follows a rotated rectangle too. Values outside 0 to 1 land outside
// it.
engine::Result<engine::Vector2> ComponentFinder::PointOf(const engine::Component& component, engine::Vector2 fraction) {
  auto* rect = dynamic_cast<const engine::RectTransform*>(&component.sceneObject().transform());
  if (!rect) {
    return engine::Failure{TypeNameOf(component) + " on " + Quoted(component.sceneObject()) +
                           " has no rectangle (its object has no RectTransform)"};
  }
  // Corners: bottom left, top left, top right, bottom right, in screen pixels.
  auto corners = rect->GetWorldCorners();
  engine::Vector2 origin = corners[0].xy();
  engine::Vector2 across = corners[3].xy() - origin;
  engine::Vector2 up = corners[1].xy() - origin;
  return origin + across * fraction.x + up * fraction.y;
}

engine::Result<void> ComponentFinder::CheckOnScreen(engine::Vector2 point) {
  // The far edges are excluded: on a screen 1280 wide, x = 1279.5 is on it and x = 1280 is off.
  if (point.x < 0 || point.y < 0 || point.x >= float(engine::Screen::width()) ||
      point.y >= float(engine::Screen::height())) {
    return engine::Failure{"the point " + PointText(point) + " is off the screen (" +
                           std::to_string(engine::Screen::width()) + " x " + std::to_string(engine::Screen::height()) +
                           ")"};
  }
  return {};
}

engine::Result<void> ComponentFinder::CheckReaches(const engine::Component& target, engine::Vector2 point) {
  if (auto onScreen = CheckOnScreen(point); !onScreen) {
    return onScreen;
  }
  engine::SceneObject* hit = engine::EventSystem::Raycast(point);
  // A hit on a descendant, such as a label inside the target, counts as reaching it. A null hit
  // fails here as well and gets its own message below.
  if (IsWithin(hit, target.sceneObject())) {
    return {};
  }
  std::string where = TypeNameOf(target) + " on " + Quoted(target.sceneObject()) + " at " + PointText(point);
  return engine::Failure{hit ? where + " is covered by " + Quoted(*hit) : "nothing takes the pointer at " + where};
}

// Climbs from the object hit to the nearest one that handles clicks, since the raycast may return
// a child without a handler. Null when no ancestor has one, or when nothing was hit.
engine::SceneObject* ComponentFinder::ClickTargetAt(engine::SceneObject* hit) {
  for (engine::SceneObject* object = hit; object; object = object->parent()) {
    if (HandlesClicks(*object)) {
      return object;
    }
  }
  return nullptr;
}

engine::Vector2 ComponentFinder::CentreOf(const engine::Button& button) {
  return PointOf(button, {0.5f, 0.5f}).value();  // a Button is a UI control: it has a rectangle
}

// Several buttons may carry the same binding, so each is tried in turn and the first that a click
// at its centre would reach is returned. If none qualifies, the failure gives one button's reason.
engine::Result<engine::Button*> ComponentFinder::FindButton(std::string_view handler,
                                                            const std::optional<std::string>& argument) {
  std::string what = Describe(handler, argument);
  std::vector<engine::Button*> bound;
  for (engine::Button* button : engine::FindObjectsOfType<engine::Button>(true)) {
    if (button->onClick.HasHandler(handler, argument)) {
      bound.push_back(button);
    }
  }
  if (bound.empty()) {
    return engine::Failure{"no button is bound to " + what};
  }
  std::string refusal;
  for (engine::Button* button : bound) {
    const std::string name = Quoted(button->sceneObject());
    if (!button->isActiveAndEnabled()) {
      // Being inactive is the weakest reason: it is recorded only when there is none yet, while
      // the other reasons overwrite what is there. So an inactive duplicate does not hide why a
      // visible button was refused.
      refusal = refusal.empty() ? "the button bound to " + what + " (" + name + ") is not active" : refusal;
      continue;
    }
    if (!button->interactable()) {
      refusal = "the button bound to " + what + " (" + name + ") is not interactable";
      continue;
    }
    engine::Vector2 centre = CentreOf(*button);
    if (auto onScreen = CheckOnScreen(centre); !onScreen) {
      refusal = "the button bound to " + what + " (" + name + "): " + onScreen.error();
      continue;
    }
    engine::SceneObject* hit = engine::EventSystem::Raycast(centre);
    engine::SceneObject* target = ClickTargetAt(hit);
    // Stricter than CheckReaches: a child of the button with a click handler of its own would take
    // the click, so it counts as covering the button.
    if (target == &button->sceneObject()) {
      return button;
    }
    refusal = "the button bound to " + what + " (" + name + ") ";
    // Names the object that would take the click, or the one hit when nothing above it handles
    // clicks, as with a plain picture lying over the button.
    refusal += hit ? "is covered at " + PointText(centre) + " by " + Quoted(target ? *target : *hit)
                   : "takes no pointer at its centre " + PointText(centre);
  }
  return engine::Failure{refusal};
}

}  // namespace app
