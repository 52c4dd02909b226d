#pragma once
// Ref<T>: a weak handle to a scene object or component. It reads as empty once its target has
// been destroyed, so a reference kept across frames can never dangle. Main thread only.

#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  Ref(T& target) { Reset(&target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {
    Reset(other.get());
  }

  void Reset(T* target = nullptr) {
    _target = target;
    if (target) {
      _token = static_cast<const Object*>(target)->lifeToken();
    } else {
      _token.reset();
    }
  }

  // The target, or nullptr once it is gone.
  T* get() const { return _token.expired() ? nullptr : _target; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }

 private:
  T* _target = nullptr;
  std::weak_ptr<const void> _token;
};

}  // namespace engine
