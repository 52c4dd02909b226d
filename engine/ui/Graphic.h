#pragma once
// Graphic: the base of everything the UI draws (Image, RawImage, Text). A graphic fills its
// RectTransform's rectangle; it has a colour, a tint that selectables set for their pressed and
// disabled looks (drawn colour = color * tint, channel by channel), and takes part in pointer hit
// tests when raycastTarget is on. Drawing skips a graphic that is disabled or on an inactive
// object, and draws nothing for a fully transparent colour (it still receives hits).
//
// dirty() is set by every change that alters what the graphic draws and cleared when the UI
// composer has drawn it. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/render/Graphics.h"
#include "engine/ui/LocalToScreen.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;

// Where a graphic is drawn: its local-to-screen mapping and the canvas's clip (screen pixels).
struct DrawContext {
  LocalToScreen toScreen;
  std::optional<Rect> clip;
};

class Graphic : public Behaviour {
 public:
  using RequiredComponents = ComponentList<RectTransform>;

  Color color() const { return _color; }
  void SetColor(Color color);
  bool raycastTarget() const { return _raycastTarget; }
  void SetRaycastTarget(bool on) { _raycastTarget = on; }
  Color tint() const { return _tint; }
  void SetTint(Color tint);
  // color * tint.
  Color drawColor() const;

  RectTransform& rectTransform() const;
  // The canvas this graphic is drawn by (its own object's or the nearest ancestor's).
  Canvas* canvas() const;

  bool dirty() const { return _dirty; }
  void SetDirty() { _dirty = true; }

  // Appends this graphic's draw commands for `context` and clears dirty(). Called by the UI
  // composer; tests may call it to see one graphic's commands.
  void Draw(const DrawContext& context, std::vector<DrawCommand>& out);
  // The commands Draw would append, dirty() left as it is: what a hidden graphic will draw
  // (UIRenderer::Prepare).
  void DrawAhead(const DrawContext& context, std::vector<DrawCommand>& out);
  // Whether a point in local space (relative to the pivot) hits this graphic: inside rect().
  virtual bool HitsLocalPoint(Vector2 local) const;

 protected:
  Graphic() = default;
  Graphic(const Graphic&) = default;

  virtual void AppendCommands(const DrawContext& context, std::vector<DrawCommand>& out) = 0;
  // One quad over `local` (a rectangle in local space) with `uv` of `texture` (nullptr: filled).
  static void AppendQuad(const DrawContext& context, const Rect& local, std::shared_ptr<const Texture> texture,
                         const Rect& uv, Color color, std::vector<DrawCommand>& out);

 private:
  Color _color = Color::White();
  Color _tint = Color::White();
  bool _raycastTarget = true;
  bool _dirty = true;
};

}  // namespace engine
