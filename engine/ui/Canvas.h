#pragma once
// Canvas: the root of a UI hierarchy and how it meets the screen.
//
// Render modes: the two screen-space modes are drawn over the scene and receive pointer events
// (this engine has no cameras, so ScreenSpaceCamera draws like ScreenSpaceOverlay); WorldSpace
// canvases are neither drawn nor hit, and exist so that code turning UI rectangles into screen
// pixels can refuse them.
//
// Scaling: a root screen-space canvas lays itself out in a reference resolution (1920 x 1080
// canvas units by default) and scales uniformly with the window by
//   scaleFactor = min(screen width / reference width, screen height / reference height),
// centred on the screen. Where the window's aspect differs, the canvas is letterboxed: the
// bars outside it show the clear colour and its drawing is clipped to it. Its RectTransform is
// driven: anchors and pivot at the centre, size = the reference resolution, local scale =
// scaleFactor, so world positions below it are screen pixels.
//
// Canvases are drawn in ascending sortingOrder (ties in creation order); within a canvas,
// parents before children and children in index order. A canvas below another canvas is part
// of its parent's drawing and is not driven.
//
// The driving happens in Awake/OnEnable, when a field here changes, and when the screen size
// changes (RefreshScreen, which the UI's input and render steps call every frame). Enabled
// canvases on active objects are kept in a list in creation order, so that neither step
// searches the world's components each frame. Main thread only.

#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
 public:
  using RequiredComponents = ComponentList<RectTransform>;
  static constexpr Vector2 kDefaultReferenceResolution{1920, 1080};

  ENGINE_CLONEABLE(Canvas)
  Canvas() = default;
  Canvas(const Canvas& other) = default;
  ~Canvas() override;

  RenderMode renderMode() const { return _renderMode; }
  void SetRenderMode(RenderMode mode);
  bool isScreenSpace() const { return _renderMode != RenderMode::WorldSpace; }
  int sortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int order) { _sortingOrder = order; }
  // Canvas units of the reference layout; both sides must be above 0 (else refused, logged).
  Vector2 referenceResolution() const { return _referenceResolution; }
  void SetReferenceResolution(Vector2 resolution);

  // Screen pixels per canvas unit for a root screen-space canvas on the current screen; 1 for a
  // world-space or nested canvas.
  float scaleFactor() const;
  // The canvas's area on the screen in pixels (origin bottom left): the letterboxed reference
  // rectangle for a root screen-space canvas.
  Rect pixelRect() const;
  // No canvas above this one.
  bool isRootCanvas() const;
  RectTransform& rectTransform() const;

  // The canvas of `object`: its own or its nearest ancestor's; nullptr when none.
  static Canvas* Of(const SceneObject& object);
  // Root screen-space canvases that are active and enabled, in drawing order.
  static std::vector<Canvas*> ScreenCanvasesInOrder();
  // The same into `out` (cleared first), keeping its storage: the composer's per-frame form.
  static void ScreenCanvasesInOrder(std::vector<Canvas*>& out);
  // Re-lays out every root canvas and root RectTransform when the screen size differs from the
  // last call's. Cheap when nothing changed.
  static void RefreshScreen();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Drives the RectTransform of a root screen-space canvas for the current screen.
  void ApplyScaler();

  RenderMode _renderMode = RenderMode::ScreenSpaceOverlay;
  int _sortingOrder = 0;
  Vector2 _referenceResolution = kDefaultReferenceResolution;
  Vector2 _drivenFor{0, 0};  // screen size in pixels of the last ApplyScaler

  // Creation order, for ties in sortingOrder; a copy is created anew.
  struct Creation {
    Creation();
    Creation(const Creation&) : Creation() {}
    Creation& operator=(const Creation&) { return *this; }
    uint64_t number;
  };
  Creation _creation;
};

}  // namespace engine
