/*
 * Maps each component's exact type to its member list in one process-wide registry, which static
 * initialisers fill through RegisterList and Find reads after having the engine's own lists
 * registered.
 */
#include "foundation/ComponentMembers.h"

#include <map>
#include <mutex>
#include <typeindex>

#include "engine/core/TypeName.h"
#include "foundation/EngineComponentMembers.h"

namespace {

struct Registry {
  std::mutex mutex;  // guards lists
  std::map<std::type_index, const ComponentMembers*> lists;
};

// Built on first call, because UX_MEMBERS registers during static initialisation, when a
// namespace-scope registry in this file might not be constructed yet.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

ComponentMembers::ComponentMembers(const std::type_info& type, const ComponentMembers* base, FindOrAdd findOrAdd,
                                   std::vector<Member> members)
    : _type(&type), _base(base), _findOrAdd(findOrAdd) {
  for (auto& member : members) {
    if (auto* field = std::get_if<Field>(&member)) {
      _fields.push_back(std::move(*field));
    } else {
      _properties.push_back(std::get<Property>(std::move(member)));
    }
  }
}

engine::Component& ComponentMembers::FindOrAddOn(engine::SceneObject& object) const {
  if (!_findOrAdd) {
    throw std::invalid_argument(engine::DottedTypeName(type()) + " cannot be added without arguments");
  }
  return _findOrAdd(object);
}

const ComponentMembers* ComponentMembers::Find(const std::type_info& type) {
  // Runs before the lock is taken: RegisterList locks the same non-recursive mutex, so registering
  // under it would deadlock.
  component_members_detail::RegisterEngineComponentLists();
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.lists.find(type);
  return it == registry.lists.end() ? nullptr : it->second;
}

void ComponentMembers::RegisterList(const ComponentMembers& members) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // Stores only the address; a second list for the same type replaces the first.
  registry.lists[members.type()] = &members;
}
