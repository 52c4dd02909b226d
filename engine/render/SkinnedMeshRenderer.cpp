/*
 * Defines the destructor out of line; the base releases the materials.
 */
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {

SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

}  // namespace engine
