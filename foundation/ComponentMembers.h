#pragma once
// ComponentMembers: the list of fields and properties a component type declares, for the
// component copies of UXFunction (CopyComponent, GetCopyOf, AddComponent). C++ cannot list a
// type's members by itself, so a component that wants to be copied this way lists them once,
// in its class body:
//
//   class Mover : public engine::Behaviour {
//    public:
//     float speed = 1;                                  // value field
//     std::vector<int> steps;                           // array field
//     std::shared_ptr<std::vector<int>> marks;          // array field that can be none
//     engine::Ref<engine::SceneObject> target;          // class-type field (a reference)
//     static int created;                               // static field
//     int oldSpeed = 0;                                 // kept for old scenes
//     float scale() const { return _scale; }
//     void SetScale(float s) { _scale = s; }
//
//     UX_MEMBERS(Mover, void,                           // void: no listed base
//                UX_FIELD(speed), UX_FIELD(steps), UX_FIELD(marks), UX_FIELD(target),
//                UX_FIELD(created), UX_FIELD(oldSpeed, ComponentMembers::kObsolete),
//                UX_FIELD(_scale, ComponentMembers::kNonPublic),
//                UX_PROPERTY(scale, &Mover::scale, &Mover::SetScale));
//    private:
//     float _scale = 1;
//   };
//
// A field's storage (instance or static) and kind come from its C++ type:
//   array      std::vector<T>, or std::shared_ptr<std::vector<T>> (an array that may be none)
//   class      a reference to another object: T*, std::shared_ptr<T>, std::weak_ptr<T>,
//              engine::Ref<T>, std::function<...>
//   value      everything else (numbers, enums, std::string, vectors, colours, structs)
// Flags: kNonPublic (default public) and kObsolete. A property has a getter (a const member
// function, or nullptr for a write-only property) and a setter (a member function taking the
// value, or nullptr for a read-only one); properties are instance members.
//
// The second argument of UX_MEMBERS names the base whose list this type extends (it must use
// UX_MEMBERS too), or void. A type's list holds only what it declares itself; CopyComponent
// also walks the bases' lists for public fields.
//
// A listed type is registered by its type, so a component reached through a base-class
// reference is copied with the list of its exact type. A type without a list has no members
// to copy.
//
// The engine's own components (engine/ui, engine/core) sit below this header and cannot use
// the macros; their lists are built from their public accessors in
// foundation/EngineComponentMembers.cpp and registered before the first Find.
//
// Main thread only (the lists themselves are built once and never change).

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

class ComponentMembers {
 public:
  enum class Access { Public, NonPublic };
  enum class Storage { Instance, Static };
  enum class Kind { Value, Array, Class };

  static constexpr unsigned kNonPublic = 1;
  static constexpr unsigned kObsolete = 2;

  struct Field {
    std::string name;
    Access access = Access::Public;
    Storage storage = Storage::Instance;
    Kind kind = Kind::Value;
    bool obsolete = false;
    // Instance fields: sets the field of `dest` to the value in `source` by assignment (an
    // array that may be none, and a reference, end up shared).
    std::function<void(engine::Component& dest, const engine::Component& source)> assign;
    // Arrays: the element count in `source`; throws std::invalid_argument when it is none.
    std::function<size_t(const engine::Component& source)> length;
    // Arrays: `dest` gets a new array holding the same elements as `source`'s (shallow).
    std::function<void(engine::Component& dest, const engine::Component& source)> copyArray;
  };

  struct Property {
    std::string name;
    Access access = Access::Public;
    bool readable = true;
    bool writable = true;
    bool obsolete = false;
    // Reads the property from `source` and writes it into `dest`; may throw.
    std::function<void(engine::Component& dest, const engine::Component& source)> copy;
  };

  using Member = std::variant<Field, Property>;
  // Finds the component of the listed type on an object, adding one when there is none;
  // nullptr for a type that cannot be made without arguments.
  using FindOrAdd = engine::Component& (*)(engine::SceneObject& object);

  ComponentMembers(const std::type_info& type, const ComponentMembers* base, FindOrAdd findOrAdd,
                   std::vector<Member> members);

  const std::type_info& type() const { return *_type; }
  // The list of the base named in UX_MEMBERS, or nullptr.
  const ComponentMembers* base() const { return _base; }
  const std::vector<Field>& fields() const { return _fields; }
  const std::vector<Property>& properties() const { return _properties; }
  // The component of this type on `object`, added when missing; throws std::invalid_argument
  // for a type that cannot be made without arguments.
  engine::Component& FindOrAddOn(engine::SceneObject& object) const;

  // The list registered for exactly `type`, or nullptr.
  static const ComponentMembers* Find(const std::type_info& type);
  // Registers T::Members(); UX_MEMBERS calls it. Always true.
  template <class T>
  static bool Register();
  // Registers a list built outside its type's body (the engine's components); it must live
  // for the whole run.
  static void RegisterList(const ComponentMembers& members);

  // Builders for the macros.
  template <class C, class F>
  static Member MakeField(std::string name, F C::*field, unsigned flags = 0);
  template <class F>
  static Member MakeField(std::string name, F* field, unsigned flags = 0);
  template <class C, class Getter, class Setter>
  static Member MakeProperty(std::string name, Getter getter, Setter setter, unsigned flags = 0);
  template <class T>
  static FindOrAdd MakeFindOrAdd();
  template <class Base>
  static const ComponentMembers* BaseList();

 private:
  template <class F>
  static Field Describe(std::string name, unsigned flags);

  const std::type_info* _type;
  const ComponentMembers* _base;
  FindOrAdd _findOrAdd;
  std::vector<Field> _fields;
  std::vector<Property> _properties;
};

// Declares the member list of `Type` (see the top of this file). Put it in the class body,
// followed by a semicolon.
// The virtual anchor (named after the type, so a listed subclass does not override it) makes
// every program that builds a `Type` also run its registration.
#define UX_MEMBERS(Type, Base, ...)                                                              \
  static const ::ComponentMembers& Members() {                                                   \
    using Self [[maybe_unused]] = Type;                                                          \
    static const ::ComponentMembers members(typeid(Type), ::ComponentMembers::BaseList<Base>(),  \
                                            ::ComponentMembers::MakeFindOrAdd<Type>(),           \
                                            {__VA_ARGS__});                                      \
    return members;                                                                              \
  }                                                                                              \
  virtual bool MembersRegistered##Type() const { return kMembersRegistered##Type; }              \
  inline static const bool kMembersRegistered##Type = ::ComponentMembers::Register<Type>()

// One field of the enclosing UX_MEMBERS type, instance or static; flags are optional.
#define UX_FIELD(member, ...) ::ComponentMembers::MakeField(#member, &Self::member __VA_OPT__(, ) __VA_ARGS__)
// One property: a getter (or nullptr) and a setter (or nullptr); flags are optional.
#define UX_PROPERTY(name, getter, setter, ...) \
  ::ComponentMembers::MakeProperty<Self>(#name, getter, setter __VA_OPT__(, ) __VA_ARGS__)

// ---- templates ----

namespace component_members_detail {

template <class F>
struct ArrayTraits : std::false_type {};
template <class T, class A>
struct ArrayTraits<std::vector<T, A>> : std::true_type {
  static size_t Length(const std::vector<T, A>& array, const std::string&) { return array.size(); }
  static std::vector<T, A> Copy(const std::vector<T, A>& array) { return array; }
};
template <class T, class A>
struct ArrayTraits<std::shared_ptr<std::vector<T, A>>> : std::true_type {
  static size_t Length(const std::shared_ptr<std::vector<T, A>>& array, const std::string& name) {
    if (!array) {
      throw std::invalid_argument("array field " + name + " is none");
    }
    return array->size();
  }
  static std::shared_ptr<std::vector<T, A>> Copy(const std::shared_ptr<std::vector<T, A>>& array) {
    return std::make_shared<std::vector<T, A>>(*array);
  }
};

template <class F>
struct IsReference : std::is_pointer<F> {};
template <class T>
struct IsReference<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsReference<std::weak_ptr<T>> : std::true_type {};
template <class T>
struct IsReference<engine::Ref<T>> : std::true_type {};
template <class S>
struct IsReference<std::function<S>> : std::true_type {};

template <class F>
constexpr ComponentMembers::Kind KindOf() {
  if constexpr (ArrayTraits<F>::value) {
    return ComponentMembers::Kind::Array;
  } else if constexpr (IsReference<F>::value) {
    return ComponentMembers::Kind::Class;
  } else {
    return ComponentMembers::Kind::Value;
  }
}

}  // namespace component_members_detail

template <class F>
ComponentMembers::Field ComponentMembers::Describe(std::string name, unsigned flags) {
  static_assert(std::is_copy_assignable_v<F>, "a listed field must be copy-assignable");
  Field field;
  field.name = std::move(name);
  field.access = (flags & kNonPublic) ? Access::NonPublic : Access::Public;
  field.kind = component_members_detail::KindOf<F>();
  field.obsolete = (flags & kObsolete) != 0;
  return field;
}

template <class C, class F>
ComponentMembers::Member ComponentMembers::MakeField(std::string name, F C::*member, unsigned flags) {
  Field field = Describe<F>(std::move(name), flags);
  field.assign = [member](engine::Component& dest, const engine::Component& source) {
    dynamic_cast<C&>(dest).*member = dynamic_cast<const C&>(source).*member;
  };
  if constexpr (component_members_detail::ArrayTraits<F>::value) {
    using Traits = component_members_detail::ArrayTraits<F>;
    field.length = [member, name = field.name](const engine::Component& source) {
      return Traits::Length(dynamic_cast<const C&>(source).*member, name);
    };
    field.copyArray = [member](engine::Component& dest, const engine::Component& source) {
      dynamic_cast<C&>(dest).*member = Traits::Copy(dynamic_cast<const C&>(source).*member);
    };
  }
  return field;
}

template <class F>
ComponentMembers::Member ComponentMembers::MakeField(std::string name, F*, unsigned flags) {
  // A static field has one value for every instance: copying it from one component to another
  // is assigning it to itself, so it needs no accessor.
  Field field = Describe<F>(std::move(name), flags);
  field.storage = Storage::Static;
  return field;
}

template <class C, class Getter, class Setter>
ComponentMembers::Member ComponentMembers::MakeProperty(std::string name, Getter getter, Setter setter,
                                                        unsigned flags) {
  constexpr bool kReadable = !std::is_null_pointer_v<Getter>;
  constexpr bool kWritable = !std::is_null_pointer_v<Setter>;
  Property property;
  property.name = std::move(name);
  property.access = (flags & kNonPublic) ? Access::NonPublic : Access::Public;
  property.readable = kReadable;
  property.writable = kWritable;
  property.obsolete = (flags & kObsolete) != 0;
  property.copy = [getter, setter, name = property.name](engine::Component& dest, const engine::Component& source) {
    if constexpr (kReadable && kWritable) {
      (dynamic_cast<C&>(dest).*setter)((dynamic_cast<const C&>(source).*getter)());
    } else {
      (void)getter, (void)setter, (void)dest, (void)source;
      throw std::logic_error("property " + name + (kReadable ? " cannot be written" : " cannot be read"));
    }
  };
  return property;
}

template <class T>
ComponentMembers::FindOrAdd ComponentMembers::MakeFindOrAdd() {
  if constexpr (std::is_default_constructible_v<T>) {
    return [](engine::SceneObject& object) -> engine::Component& {
      T* found = object.GetComponent<T>();
      return found ? *found : object.AddComponent<T>();
    };
  } else {
    return nullptr;
  }
}

template <class Base>
const ComponentMembers* ComponentMembers::BaseList() {
  if constexpr (std::is_void_v<Base>) {
    return nullptr;
  } else {
    return &Base::Members();
  }
}

template <class T>
bool ComponentMembers::Register() {
  RegisterList(T::Members());
  return true;
}
