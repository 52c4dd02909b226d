/*
 * Fits root screen-space canvases to the window and keeps the enabled ones listed in creation
 * order for drawing and hit testing. A change of mode, reference resolution or screen size leads
 * to ApplyScaler, which writes scale and layout into the RectTransform and notes the screen size
 * in _drivenFor. OnEnable and RefreshScreen compare that note with the present size and skip
 * canvases that already fit. OnEnable adds to the shared list, while OnDisable and the destructor
 * take out, so its raw pointers do not outlive their canvases.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Graphics.h"

namespace engine {

namespace {

Vector2 ScreenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

// Enabled canvases on active objects, in creation order.
std::vector<Canvas*>& Enabled() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

uint64_t nextCreation = 0;

// Looks through the whole chain of ancestors, so a rect below a plain Transform that itself sits
// below a rect still counts as nested.
bool HasRectAbove(const Transform& transform) {
  for (Transform* above = transform.parent(); above; above = above->parent()) {
    if (dynamic_cast<RectTransform*>(above)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void Canvas::SetRenderMode(RenderMode mode) {
  _renderMode = mode;
  ApplyScaler();
}

void Canvas::SetReferenceResolution(Vector2 resolution) {
  // Written as a negated "all good" test because comparisons with NaN are false, so NaN is refused
  // too. A zero side would make scaleFactor divide by zero.
  if (!(resolution.x > 0 && resolution.y > 0 && std::isfinite(resolution.x) && std::isfinite(resolution.y))) {
    Log::Error("Canvas::SetReferenceResolution: both sides must be finite and above 0");
    return;
  }
  _referenceResolution = resolution;
  ApplyScaler();
}

float Canvas::scaleFactor() const {
  if (!isScreenSpace()) {
    return 1;
  }
  // A nested canvas asks the nearest canvas above it, which asks further up until the root
  // answers; a world-space canvas on the way ends the climb with 1.
  if (!isRootCanvas()) {
    SceneObject* parent = sceneObject().parent();
    Canvas* root = parent ? Of(*parent) : nullptr;
    return root ? root->scaleFactor() : 1;
  }
  Vector2 screen = ScreenSize();
  // For a 1280 x 1024 window and a 1920 x 1080 reference this is min(0.667, 0.948) = 0.667: the
  // canvas covers 1280 x 720 and leaves bars of 152 pixels above and below.
  return std::min(screen.x / _referenceResolution.x, screen.y / _referenceResolution.y);
}

Rect Canvas::pixelRect() const {
  auto corners = rectTransform().GetWorldCorners();
  float xMin = corners[0].x, xMax = corners[0].x, yMin = corners[0].y, yMax = corners[0].y;
  for (const auto& corner : corners) {
    xMin = std::min(xMin, corner.x);
    xMax = std::max(xMax, corner.x);
    yMin = std::min(yMin, corner.y);
    yMax = std::max(yMax, corner.y);
  }
  return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
}

bool Canvas::isRootCanvas() const {
  SceneObject* parent = sceneObject().parent();
  return !parent || !Of(*parent);
}

RectTransform& Canvas::rectTransform() const { return static_cast<RectTransform&>(transform()); }

Canvas* Canvas::Of(const SceneObject& object) {
  for (const SceneObject* current = &object; current; current = current->parent()) {
    if (auto* canvas = current->GetComponent<Canvas>()) {
      return canvas;
    }
  }
  return nullptr;
}

std::vector<Canvas*> Canvas::ScreenCanvasesInOrder() {
  std::vector<Canvas*> canvases;
  ScreenCanvasesInOrder(canvases);
  return canvases;
}

void Canvas::ScreenCanvasesInOrder(std::vector<Canvas*>& canvases) {
  canvases.clear();
  for (Canvas* canvas : Enabled()) {
    if (canvas->isScreenSpace() && canvas->isRootCanvas() && !canvas->destroyPending()) {
      canvases.push_back(canvas);
    }
  }
  // Insertion sort: stable like std::stable_sort, without its temporary buffer (a handful of
  // canvases, sorted every frame).
  for (size_t i = 1; i < canvases.size(); ++i) {
    Canvas* canvas = canvases[i];
    size_t j = i;
    // The strict comparison leaves equal orders as Enabled() had them, which is creation order.
    for (; j > 0 && canvases[j - 1]->_sortingOrder > canvas->_sortingOrder; --j) {
      canvases[j] = canvases[j - 1];
    }
    canvases[j] = canvas;
  }
}

void Canvas::RefreshScreen() {
  // Shared by all callers, so after a resize the first call does the full pass and later calls
  // take the short one.
  static Vector2 lastScreen{0, 0};
  Vector2 screen = ScreenSize();
  bool screenChanged = !(screen == lastScreen);
  lastScreen = screen;
  auto drive = [&screen](Canvas* canvas) {
    if (canvas->isRootCanvas() && canvas->isScreenSpace() && !(canvas->_drivenFor == screen)) {
      canvas->ApplyScaler();
    }
  };
  if (!screenChanged) {
    std::ranges::for_each(Enabled(), drive);  // a canvas moved to the top of its hierarchy
    return;
  }
  // Hidden canvases too (rarely: the window changed), so that what they hold is placed for this
  // screen before they show.
  std::ranges::for_each(FindObjectsOfType<Canvas>(true), drive);
  // RectTransforms at the top of a hierarchy without a canvas are laid out in the screen too.
  for (RectTransform* rect : FindObjectsOfType<RectTransform>(true)) {
    if (!HasRectAbove(*rect) && !rect->GetComponent<Canvas>()) {
      rect->Relayout();
    }
  }
}

void Canvas::Awake() { ApplyScaler(); }

void Canvas::OnEnable() {
  std::vector<Canvas*>& enabled = Enabled();
  // Insertion goes before the first canvas with a higher number, so a re-enabled canvas returns to
  // its old place: enabling 1 in the list 0, 3 gives 0, 1, 3.
  auto later = std::ranges::find_if(
      enabled, [this](const Canvas* canvas) { return canvas->_creation.number > _creation.number; });
  // Searching up to `later` is enough to rule out a duplicate, since this canvas could only stand
  // before the higher numbers.
  if (std::find(enabled.begin(), later, this) == later) {
    enabled.insert(later, this);
  }
  if (!(_drivenFor == ScreenSize())) {
    ApplyScaler();
  }
}

void Canvas::OnDisable() { std::erase(Enabled(), this); }

Canvas::~Canvas() { std::erase(Enabled(), this); }

Canvas::Creation::Creation() : number(nextCreation++) {}

void Canvas::ApplyScaler() {
  if (!isScreenSpace() || !isRootCanvas()) {
    return;
  }
  float scale = scaleFactor();
  RectTransform& rect = rectTransform();
  Vector2 centre{0.5f, 0.5f};
  rect.SetLocalScale({scale, scale, 1});
  rect.SetLayout(centre, centre, {0, 0}, _referenceResolution, centre);
  _drivenFor = ScreenSize();
}

}  // namespace engine
