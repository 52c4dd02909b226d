/*
 * Builds sprites through Create, which turns away bad input with a logged error before the private
 * constructor runs, so a new sprite has a texture, a rect that lies inside it and a scale above 0.
 */
#include "engine/render/Sprite.h"

#include <fmt/format.h>

#include "engine/core/Log.h"

namespace engine {

namespace {

// The right and bottom edges may equal the texture's size: an xMax of 64 fits a width of 64. A NaN
// fails its comparison and is rejected.
bool RectInsideTexture(const Rect& rect, const Texture& texture) {
  return rect.width > 0 && rect.height > 0 && rect.xMin() >= 0 && rect.yMin() >= 0 &&
         rect.xMax() <= static_cast<float>(texture.width()) && rect.yMax() <= static_cast<float>(texture.height());
}

}  // namespace

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, uint32_t extrude, SpriteMeshType meshType) {
  if (!texture) {
    Log::Error("Sprite.Create: the texture is null");
    return nullptr;
  }
  if (!RectInsideTexture(rect, *texture)) {
    Log::Error(fmt::format("Sprite.Create: rect ({}, {}, {} x {}) is not inside the {} x {} texture", rect.x, rect.y,
                           rect.width, rect.height, texture->width(), texture->height()));
    return nullptr;
  }
  // Written as a negation so that NaN is refused too.
  if (!(pixelsPerUnit > 0)) {
    Log::Error(fmt::format("Sprite.Create: pixels per unit must be above 0, not {}", pixelsPerUnit));
    return nullptr;
  }
  return std::shared_ptr<Sprite>(new Sprite(std::move(texture), rect, pivot, pixelsPerUnit, extrude, meshType));
}

Sprite::Sprite(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude,
               SpriteMeshType meshType)
    : _texture(std::move(texture)),
      _rect(rect),
      _pivot(pivot),
      _pixelsPerUnit(pixelsPerUnit),
      _extrude(extrude),
      _meshType(meshType) {}

}  // namespace engine

