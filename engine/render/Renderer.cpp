/*
 * Replaces the first material slot, or makes it when the list is empty.
 */
#include "engine/render/Renderer.h"

namespace engine {

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
  if (_materials.empty()) {
    _materials.push_back(std::move(material));
  } else {
    _materials.front() = std::move(material);
  }
}

}  // namespace engine
