/*
 * Holds the state shared by drawable UI components and turns rectangles into quads. The setters
 * mark the graphic dirty only on a real change; Draw() runs the subclass's AppendCommands()
 * through DrawAhead() and then clears the mark. Subclasses build their commands with AppendQuad(),
 * which maps local corners to the screen.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/Canvas.h"

namespace engine {

void Graphic::SetColor(Color color) {
  if (!(color == _color)) {
    _color = color;
    SetDirty();
  }
}

void Graphic::SetTint(Color tint) {
  if (!(tint == _tint)) {
    _tint = tint;
    SetDirty();
  }
}

Color Graphic::drawColor() const {
  // Alpha multiplies too: a colour alpha of 0.5 under a tint alpha of 0.5 draws at 0.25, and a
  // zero in either one hides the graphic.
  return {_color.r * _tint.r, _color.g * _tint.g, _color.b * _tint.b, _color.a * _tint.a};
}

RectTransform& Graphic::rectTransform() const { return static_cast<RectTransform&>(transform()); }

Canvas* Graphic::canvas() const { return Canvas::Of(sceneObject()); }

void Graphic::Draw(const DrawContext& context, std::vector<DrawCommand>& out) {
  DrawAhead(context, out);
  _dirty = false;
}

void Graphic::DrawAhead(const DrawContext& context, std::vector<DrawCommand>& out) {
  if (drawColor().a > 0) {
    AppendCommands(context, out);
  }
}

bool Graphic::HitsLocalPoint(Vector2 local) const {
  Rect rect = rectTransform().rect();
  return local.x >= rect.xMin() && local.x <= rect.xMax() && local.y >= rect.yMin() && local.y <= rect.yMax();
}

void Graphic::AppendQuad(const DrawContext& context, const Rect& local, std::shared_ptr<const Texture> texture,
                         const Rect& uv, Color color, std::vector<DrawCommand>& out) {
  DrawCommand& command = out.emplace_back();
  // The version is read before the move on the next line, which leaves the pointer empty.
  command.textureVersion = texture ? texture->version() : 0;
  command.texture = std::move(texture);
  command.clip = context.clip;
  // Bottom left, top left, top right, bottom right. The uvs below must keep this order, and
  // RawImage measures its sides from corners 0, 1 and 3.
  const Vector2 corners[4] = {{local.xMin(), local.yMin()},
                              {local.xMin(), local.yMax()},
                              {local.xMax(), local.yMax()},
                              {local.xMax(), local.yMin()}};
  const Vector2 uvs[4] = {{uv.xMin(), uv.yMin()}, {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}};
  for (int i = 0; i < 4; ++i) {
    command.corners[static_cast<size_t>(i)] = Vertex2D{context.toScreen.Apply(corners[i]), color, uvs[i]};
  }
}

}  // namespace engine
