#pragma once
// MeshRenderer: draws a static mesh with its materials (see Renderer). Video can render into
// the "_MainTex" texture of its material. Main thread only.

#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
 public:
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer& other) = default;
  ~MeshRenderer() override;
  ENGINE_CLONEABLE(MeshRenderer)
};

}  // namespace engine
