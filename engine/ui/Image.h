#pragma once
// Image: draws a sprite over its rectangle, tinted by its colour; without a sprite it is a
// solid rectangle of the colour. With preserveAspect the sprite keeps its proportions and is
// fitted, centred, inside the rectangle. Main thread only.

#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
 public:
  ENGINE_CLONEABLE(Image)

  const std::shared_ptr<Sprite>& sprite() const { return _sprite; }
  void SetSprite(std::shared_ptr<Sprite> sprite);
  bool preserveAspect() const { return _preserveAspect; }
  void SetPreserveAspect(bool on);
  // Sizes the rectangle to the sprite's pixels (at 100 pixels per unit: one pixel, one canvas
  // unit). No sprite: nothing changes.
  void SetNativeSize();

  // The part of the rectangle the sprite covers (local space, relative to the pivot).
  Rect drawnRect() const;
  // The sprite's rectangle as texture coordinates, (0, 0) the texture's bottom left.
  static Rect SpriteUv(const Sprite& sprite);

 protected:
  void AppendCommands(const DrawContext& context, std::vector<DrawCommand>& out) override;

 private:
  std::shared_ptr<Sprite> _sprite;
  bool _preserveAspect = false;
};

}  // namespace engine
