#pragma once
// UXCommon::SingletonSceneObject<T>: a component base that gives T exactly one shared instance.
// Instance() finds a T among the loaded scene objects or, when there is none, creates an object
// named _defaultName + T's full type name that survives scene loads and carries a new T.
//
//   class VideoPlayerManager : public UXCommon::SingletonSceneObject<VideoPlayerManager> { ... };
//   VideoPlayerManager::Instance()->Play();
//
// The held instance is a weak handle: if its object is destroyed some other way, the base no
// longer hands out the dead object but finds or creates a new one on the next access.
// Finding and creating are main-thread work, so the first access must come from the main
// thread; later accesses from any thread read the held instance under the per-type lock.

#include <mutex>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/TypeName.h"
#include "engine/core/World.h"
#include "foundation/UXFunction.h"

namespace UXCommon {

template <class T>
class SingletonSceneObject : public engine::Behaviour {
 public:
  // Prefix of the name of an object that the base creates; per T.
  static inline std::string _defaultName = "Singleton_";

  // The instance, found or created on first use; nullptr only when a first access comes from a
  // thread other than the main thread (refused and logged).
  static T* Instance();
  // True when an instance is held; never looks for or creates one. Main thread only.
  static bool CheckInstance() { return static_cast<bool>(_instance); }
  // Forgets the instance and destroys the object the base created, if any. Main thread only.
  static void DestroyInstance();

 protected:
  static inline engine::Ref<T> _instance;

 private:
  static inline engine::Ref<engine::SceneObject> _obj;
  static inline std::recursive_mutex _lock;  // guards the find-or-create step
};

template <class T>
T* SingletonSceneObject<T>::Instance() {
  std::lock_guard lock(_lock);
  if (_instance) {
    return _instance.get();
  }
  auto* runtime = engine::Runtime::TryCurrent();
  if (!runtime || !runtime->IsMainThread()) {
    engine::Log::Error("Singleton " + engine::TypeName<T>() +
                       ": the first access must come from the main thread");
    return nullptr;
  }
  _instance = engine::FindObjectOfType<T>();
  engine::Log::Info("Singleton FindObjectOfType: " + engine::TypeName<T>());
  if (!_instance) {
    engine::SceneObject& object = UXFunction::CreateSceneObject(_defaultName + engine::TypeName<T>(), true);
    _obj = object;
    _instance = object.AddComponent<T>();  // T's Awake runs here, inside the lock
    engine::Log::Info("Singleton AddComponent: " + engine::TypeName<T>());
  }
  return _instance.get();
}

template <class T>
void SingletonSceneObject<T>::DestroyInstance() {
  if (engine::SceneObject* object = _obj.get()) {
    engine::Log::Info(object->name() + " Destroy.");
    engine::SceneObject::Destroy(*object);
    _obj.Reset();
  }
  _instance.Reset();
}

// UXCommon::Singleton<T>: one shared instance of a plain class, made with T's parameterless
// constructor on first use. Main thread only.
template <class T>
class Singleton {
 public:
  static T& Instance() {
    if (!_instance) {
      _instance = std::make_unique<T>();
    }
    return *_instance;
  }
  static bool CheckInstance() { return static_cast<bool>(_instance); }
  static void DestroyInstance() { _instance.reset(); }

 protected:
  static inline std::unique_ptr<T> _instance;
};

}  // namespace UXCommon
