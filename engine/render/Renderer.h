#pragma once
// Renderer: the base of components that draw a mesh with materials. It holds the material
// slots, one per sub-mesh, in order. An empty list is a renderer with no material list (code
// that walks renderers skips it); a slot may also hold nullptr (drawn as nothing).
//
// Materials are shared assets: material() and sharedMaterial() are the same pointer, and a
// renderer never clones its material on first access, so a change to a material shows on
// every renderer that holds it. To change one renderer only, give it a new material
// (std::make_shared<Material>(*old)). A copy made by SceneObject::Instantiate shares the
// original's materials but has its own slot list.
//
// Main thread only.

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/Material.h"

namespace engine {

class Renderer : public Behaviour {
 public:
  using MaterialList = std::vector<std::shared_ptr<Material>>;

  // A copy of the slot list.
  MaterialList materials() const { return _materials; }
  // Replaces the whole slot list (an empty one removes every slot).
  void SetMaterials(MaterialList materials) { _materials = std::move(materials); }
  size_t materialCount() const { return _materials.size(); }

  // The first slot, or nullptr when there is none.
  std::shared_ptr<Material> material() const { return _materials.empty() ? nullptr : _materials.front(); }
  // Puts `material` into the first slot; on an empty list this makes one slot.
  void SetMaterial(std::shared_ptr<Material> material);

  // The same as material() / SetMaterial() and materials() / SetMaterials(): no per-renderer
  // copies are made.
  std::shared_ptr<Material> sharedMaterial() const { return material(); }
  void SetSharedMaterial(std::shared_ptr<Material> material) { SetMaterial(std::move(material)); }
  MaterialList sharedMaterials() const { return materials(); }
  void SetSharedMaterials(MaterialList materials) { SetMaterials(std::move(materials)); }

 protected:
  Renderer() = default;
  Renderer(const Renderer& other) = default;

 private:
  MaterialList _materials;
};

}  // namespace engine
