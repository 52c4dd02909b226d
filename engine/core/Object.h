#pragma once
// Base of everything that lives in a scene: scene objects and their components. An Object has
// a name, a creation serial (creation order is the order of updates and searches) and a life
// token that weak handles (Ref<T>) watch. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Object {
 public:
  Object();
  virtual ~Object();
  Object& operator=(const Object&) = delete;

  // Creation serial: smaller is older.
  uint64_t serial() const { return _serial; }
  // True from Destroy() until the object is gone at the end of the frame.
  bool destroyPending() const { return _destroyPending; }

  // Token that lives exactly as long as this object; Ref<T> keeps a weak_ptr to it.
  const std::shared_ptr<const void>& lifeToken() const { return _lifeToken; }

 protected:
  // A copy is a new object: it gets its own serial and life token.
  Object(const Object& other);
  friend class World;
  friend class SceneObject;
  bool _destroyPending = false;

 private:
  uint64_t _serial;
  std::shared_ptr<const void> _lifeToken;
};

}  // namespace engine
