#pragma once
// Sprite: a rectangle of a texture that the UI draws as an image, with a pivot, a scale
// (pixels per unit), an extrusion and a mesh kind. A sprite is an immutable shared asset
// (std::shared_ptr) that keeps its texture alive.
//
// Coordinates: `rect` is in the texture's pixels with y counted from the top row, as the pixel
// store is. `pivot` is normalised to the rect and y-up, like the UI: (0, 0) is the rect's
// bottom-left corner, (0.5, 0.5) its centre, (1, 1) its top-right corner; pivotPixels() gives
// the same point in pixels from the bottom-left corner.
//
// Threads: any thread may make one; the main thread uses it.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

// The mesh the drawing code builds for a sprite: its whole rect, or a mesh hugging the opaque
// pixels (drawn as the whole rect until a tight mesher exists).
enum class SpriteMeshType { FullRect = 0, Tight = 1 };

class Sprite {
 public:
  // Any thread. nullptr and a logged error for a null texture, a rect of no area or outside the
  // texture, or pixels per unit that is not above 0.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot,
                                        float pixelsPerUnit = 100, uint32_t extrude = 0,
                                        SpriteMeshType meshType = SpriteMeshType::Tight);

  const std::shared_ptr<Texture>& texture() const { return _texture; }
  Rect rect() const { return _rect; }
  Vector2 pivot() const { return _pivot; }
  Vector2 pivotPixels() const { return {_pivot.x * _rect.width, _pivot.y * _rect.height}; }
  // Texture pixels that make one unit of world or UI length.
  float pixelsPerUnit() const { return _pixelsPerUnit; }
  // Pixels of padding around the mesh.
  uint32_t extrude() const { return _extrude; }
  SpriteMeshType meshType() const { return _meshType; }

  std::string name;

 private:
  Sprite(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude,
         SpriteMeshType meshType);

  std::shared_ptr<Texture> _texture;
  Rect _rect;
  Vector2 _pivot;
  float _pixelsPerUnit;
  uint32_t _extrude;
  SpriteMeshType _meshType;
};

}  // namespace engine
