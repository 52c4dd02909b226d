#pragma once
// SkinnedMeshRenderer: draws a mesh deformed by bones, with its materials (see Renderer). It is
// a sibling of MeshRenderer, not a kind of it: a search for one never finds the other. A
// skinned renderer with no material list has an empty slot list. Main thread only.

#include "engine/render/Renderer.h"

namespace engine {

class SkinnedMeshRenderer : public Renderer {
 public:
  SkinnedMeshRenderer() = default;
  SkinnedMeshRenderer(const SkinnedMeshRenderer& other) = default;
  ~SkinnedMeshRenderer() override;
  ENGINE_CLONEABLE(SkinnedMeshRenderer)
};

}  // namespace engine
