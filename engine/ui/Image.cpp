/*
 * Draws a sprite, or a plain filled rectangle when there is none, as a single quad.
 * AppendCommands() takes the place from drawnRect() and the texture part from SpriteUv().
 */
#include "engine/ui/Image.h"

namespace engine {

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
  if (sprite != _sprite) {
    _sprite = std::move(sprite);
    SetDirty();
  }
}

void Image::SetPreserveAspect(bool on) {
  if (on != _preserveAspect) {
    _preserveAspect = on;
    SetDirty();
  }
}

void Image::SetNativeSize() {
  if (!_sprite) {
    return;
  }
  // A 64 pixel wide sprite at 50 pixels per unit gets 64 * 2 = 128 units.
  float unitsPerPixel = 100.0f / _sprite->pixelsPerUnit();
  RectTransform& rect = rectTransform();
  rect.SetAnchorMax(rect.anchorMin());  // a fixed size needs meeting anchors
  rect.SetSizeDelta({_sprite->rect().width * unitsPerPixel, _sprite->rect().height * unitsPerPixel});
}

Rect Image::drawnRect() const {
  Rect rect = rectTransform().rect();
  // Empty or negative rectangles return here, before the height is used as a divisor.
  if (!_preserveAspect || !_sprite || rect.width <= 0 || rect.height <= 0) {
    return rect;
  }
  float spriteAspect = _sprite->rect().width / _sprite->rect().height;
  float rectAspect = rect.width / rect.height;
  // A 200 x 100 sprite in a 100 x 100 rectangle has aspect 2 against 1: the full width is kept,
  // the height becomes 50 and y moves up by 25.
  if (spriteAspect > rectAspect) {
    float height = rect.width / spriteAspect;
    return Rect(rect.x, rect.y + (rect.height - height) / 2, rect.width, height);
  }
  float width = rect.height * spriteAspect;
  return Rect(rect.x + (rect.width - width) / 2, rect.y, width, rect.height);
}

Rect Image::SpriteUv(const Sprite& sprite) {
  const Texture& texture = *sprite.texture();
  float width = static_cast<float>(texture.width());
  float height = static_cast<float>(texture.height());
  Rect r = sprite.rect();  // y counted from the top row
  // Flips y: in a texture 100 high, rows 10 to 30 from the top become v 0.7 to 0.9.
  return Rect(r.x / width, 1 - r.yMax() / height, r.width / width, r.height / height);
}

void Image::AppendCommands(const DrawContext& context, std::vector<DrawCommand>& out) {
  if (!_sprite) {
    AppendQuad(context, rectTransform().rect(), nullptr, Rect(0, 0, 1, 1), drawColor(), out);
    return;
  }
  AppendQuad(context, drawnRect(), _sprite->texture(), SpriteUv(*_sprite), drawColor(), out);
}

}  // namespace engine
