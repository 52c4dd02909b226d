#pragma once
// UXFunction: static helpers that the playback core and the screens share. The class holds no
// state; every function works on its arguments and the engine.
//
// Sections of this header:
//   1. Scene objects       CreateSceneObject, SetKeepAcrossScenes, FindBoneRecursive,
//                          GetSceneObjectPath, IsActiveInHierarchy, AppQuit, AppRestart
//   2. Streaming           IsStreaming
//   3. Textures, sprites   LoadTexture, LoadNewSprite, ConvertTextureToSprite
//   4. Materials           ChangeShader, ChangeMaterial, ChangeMaterialProperty
//   5. Layout              StretchImageFullScreen, SetAndStretchToParentSize,
//                          ScreenPointsToMargins (the Margin record is defined below)
//   6. Files and text      DeleteFolderRecursive, GetSizeToString, GetAvailableInternalMemorySize
//   7. Links and network   SetEscapeURL, SendEmail, GetHtmlFromUri, IsConnectedNetwork
//   8. Generic functions   ArraysEqual, ToList, GetVectorValue
//   9. Component copies    CopyComponent, AddComponent, GetCopyOf
//
// The C++ forms of what is untyped or "none" elsewhere:
//   - an array that may be none is a `const std::vector<T>*` (nullptr is none); ArraysEqual
//     also takes two references. T's equality is its operator==.
//   - an untyped list is a `std::vector<std::any>`; an element that is none is an empty
//     std::any or one holding nullptr. ToList<T> turns it into a std::vector<T>.
//   - the component copies work on the member lists that components declare with UX_MEMBERS
//     (foundation/ComponentMembers.h, where the form is written down; the engine's own UI
//     components have theirs in foundation/EngineComponentMembers.cpp). Their rules:
//       CopyComponent(original, dest): the component of original's exact type on dest (added
//         when missing) gets every public instance field of that type and of its listed bases,
//         of every kind (obsolete ones too), by assignment. Static fields have one value for
//         all instances, so there is nothing to copy. Properties are not copied.
//       GetCopyOf(comp, other): nothing when the exact types differ (nullptr). Otherwise, for
//         the members that the exact type declares itself (not its bases), public or not,
//         instance only: every property that can be written and is not obsolete is read from
//         `other` and written into `comp`, and an error doing so is ignored; then every field
//         that is not obsolete: an array with elements becomes a new array of the same
//         elements (a shallow copy), an empty array leaves comp's unchanged, a value is
//         copied, a class-type field (a reference) stays unchanged. An array that is none in
//         `other` throws std::invalid_argument to the caller.
//
// Errors: the layout functions, DeleteFolderRecursive, ArraysEqual, ToList, GetVectorValue and
// the component copies catch nothing; what fails is thrown to the caller (std::filesystem
// errors, std::invalid_argument, std::out_of_range). GetHtmlFromUri throws only for a malformed
// address; every failure of the exchange gives the empty text.
//
// Threads: GetSizeToString, SetEscapeURL, GetAvailableInternalMemorySize, IsStreaming and the
// generic functions are any thread; GetHtmlFromUri and IsConnectedNetwork are any thread and
// block the caller for the whole exchange; DeleteFolderRecursive is any thread; everything else
// touches scene objects, textures, materials or the screen and is main thread only.

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeName.h"
#include "engine/render/Sprite.h"
#include "foundation/ComponentMembers.h"

namespace engine {
class Material;
class RawImage;
class RectTransform;
class Texture;
}  // namespace engine

// Distances or edges in screen pixels (origin bottom left), in constructor order left, right,
// top, bottom.
struct Margin {
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  constexpr Margin() = default;
  constexpr Margin(int32_t left_, int32_t right_, int32_t top_, int32_t bottom_)
      : left(left_), right(right_), top(top_), bottom(bottom_) {}
  constexpr bool operator==(const Margin&) const = default;
};

class UXFunction {
 public:
  UXFunction() = delete;

  // ---- 1. Scene objects (main thread only) ----

  // A new, empty root object called `name`; with `keepAcrossScenes` it survives scene loads.
  static engine::SceneObject& CreateSceneObject(const std::string& name, bool keepAcrossScenes = true);
  // A copy of `sceneObject` with its children and components.
  static engine::SceneObject& CreateSceneObject(const engine::SceneObject& sceneObject, bool keepAcrossScenes = true);
  // Marks the root of the hierarchy of `object` (a scene object, or a component's object) to
  // survive scene loads; anything else, or nullptr, is ignored.
  static void SetKeepAcrossScenes(engine::Object* object);

  // The first descendant of `parentTransform` called exactly `name`, depth first in child
  // order (inactive ones included); `parentTransform` itself is not compared. nullptr when
  // none matches or `parentTransform` is nullptr.
  static engine::SceneObject* FindBoneRecursive(const engine::Transform* parentTransform, std::string_view name);
  // The names from the root down to the object joined by "/", e.g. "Canvas/Panel/Button".
  static std::string GetSceneObjectPath(const engine::SceneObject& sceneObject);
  // True when the object's parent is active in the hierarchy (every ancestor is active); the
  // object's own state is not looked at. A root gives true.
  static bool IsActiveInHierarchy(const engine::SceneObject& sceneObject);
  // Asks the engine to quit the app (exit code 0).
  static void AppQuit();
  // Does nothing: the app is not restarted from inside.
  static void AppRestart() {}

  // ---- 2. Streaming (any thread) ----

  // True when `filePath` begins with "http" (letter case matters): both web schemes count.
  static bool IsStreaming(std::string_view filePath);
  static bool IsStreaming(const char* filePath) { return filePath && IsStreaming(std::string_view(filePath)); }
  static bool IsStreaming(std::nullptr_t) { return false; }

  // ---- 3. Textures and sprites (main thread only) ----

  // A texture decoded from the image file at `filePath`, or nullptr when there is no such file
  // or its bytes are not an image. The file is read only when it is a regular file of at most
  // the 32 MiB a picture may hold, and decoded only when its header's size is within the
  // decoder's limits; a refusal is logged as an error naming the file (a missing file is not).
  static std::shared_ptr<engine::Texture> LoadTexture(const std::string& filePath);
  // A sprite over the whole texture loaded from `filePath`, pivot at the bottom-left corner, no
  // extrusion. With no texture the sprite maker refuses (nullptr, logged): check the file first.
  static std::shared_ptr<engine::Sprite> LoadNewSprite(const std::string& filePath, float pixelsPerUnit = 100,
                                                       engine::SpriteMeshType spriteType = engine::SpriteMeshType::Tight);
  // The same sprite from a texture.
  static std::shared_ptr<engine::Sprite> LoadNewSprite(std::shared_ptr<engine::Texture> spriteTexture,
                                                       float pixelsPerUnit = 100,
                                                       engine::SpriteMeshType spriteType = engine::SpriteMeshType::Tight);
  static std::shared_ptr<engine::Sprite> ConvertTextureToSprite(
      std::shared_ptr<engine::Texture> texture, float pixelsPerUnit = 100,
      engine::SpriteMeshType spriteType = engine::SpriteMeshType::Tight);

  // ---- 4. Materials and renderers (main thread only) ----

  // Gives the first skinned mesh renderer (else mesh renderer) of the object or its active
  // descendants a new material that uses shader `shadeName`; logs and returns at the first
  // missing piece.
  static void ChangeShader(engine::SceneObject* sceneObject, const std::string& shadeName);
  // Puts `material` into every slot of every skinned mesh renderer on the object and its active
  // descendants (renderers without slots are skipped). With `applyMainTexture`, before each slot
  // is filled the material takes the main texture of the material that was there, so it ends
  // with the last slot's texture. False when `sceneObject` is nullptr, or when `material` is
  // nullptr (logged: filling the slots with nothing would lose them).
  static bool ChangeMaterial(engine::SceneObject* sceneObject, std::shared_ptr<engine::Material> material,
                             bool applyMainTexture);
  // Sets the float (or colour) property `property` to `val` on every material that has it, of
  // every renderer on the object and its active descendants. nullptr does nothing.
  static void ChangeMaterialProperty(engine::SceneObject* sceneObject, const std::string& property, float val);
  static void ChangeMaterialProperty(engine::SceneObject* sceneObject, const std::string& property, engine::Color val);

  // ---- 5. Layout (main thread only) ----

  // Turns the raw image about its view axis to `rotAngle` degrees (world z; x and y kept) and,
  // when the resulting angle is a multiple of 90, stretches it over `parent`: at 0 or 180 it
  // fills the parent; at 90 or 270 its unrotated rectangle is as wide as the parent is high and
  // as high as the parent is wide, so that turned it covers the parent exactly. Any other angle
  // changes only the rotation.
  static void StretchImageFullScreen(engine::RawImage& rawImage, const engine::RectTransform& parent,
                                     float rotAngle = 0);
  // Gives `rect` the size of `parent`'s rectangle (both anchors at the centre, pivot at the
  // centre, size delta = parent's size) and makes it a child of `parent`, keeping its world
  // position.
  static void SetAndStretchToParentSize(engine::RectTransform& rect, engine::RectTransform& parent);
  // Margins from the screen edges of a rectangle given by its edges in screen pixels: left,
  // screen width - right, screen height - top, bottom.
  static Margin ScreenPointsToMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The same on a record's left, top, right and bottom.
  static Margin ScreenPointsToMargins(const Margin& screen);
  // The same on a rectangle's xMin, yMax, xMax and yMin, each cut toward zero (and held within
  // the 32-bit range; NaN gives 0).
  static Margin ScreenPointsToMargins(const engine::Rect& screen);

  // ---- 6. Files and text ----

  // Any thread. Deletes the folder `baseDir` with everything in it, read-only files and folders
  // included (their owner write permission is restored first). Symbolic links inside are
  // removed, never followed, so nothing outside the folder is touched; a `baseDir` that is a
  // link to a folder removes the link only. Throws std::filesystem::filesystem_error (a missing
  // folder, a path that is not a folder, a permission the process lacks).
  static void DeleteFolderRecursive(const std::filesystem::path& baseDir);
  // Any thread. A byte count as a short text: below 1024 "<n> B" ("512 B"); above, the value in
  // the largest unit it reaches (KB, MB, GB, TB, PB, EB, each 1024 of the one before) with two
  // decimals, rounded half away from zero, and the unit right after ("1.50KB"). Negative
  // counts get a leading "-". The decimal separator is ".".
  static std::string GetSizeToString(int64_t size);
  // Any thread. No real figure is measured: always the largest 64-bit value.
  static int64_t GetAvailableInternalMemorySize() { return INT64_MAX; }

  // ---- 7. Links and network ----

  // Any thread. engine::EscapeURL (a space becomes "+") with every "+" then written as "%20",
  // so a space reads as a space in mail apps; a literal "+" was already escaped as "%2B".
  static std::string SetEscapeURL(std::string_view url);
  // Main thread only. Opens a new mail: `body` is a template ({0} device model, {1} operating
  // system, {2} `version`, {3} `deviceId`; "{{" and "}}" are braces), and the link
  // "mailto:<receiver>?subject=<escaped subject>&body=<escaped body>" goes to the system's URL
  // opener. A body that is not a valid template is logged as an error and nothing is opened.
  static void SendEmail(const std::string& subject, const std::string& body, const std::string& receiver,
                        const std::string& version, const std::string& deviceId);
  // Any thread; blocks. The first 80 characters of the page at `resource`, for a status from
  // 200 to 298: the body read as UTF-8 text (a leading byte order mark skipped, bad bytes read
  // as U+FFFD) and counted as a text reader counts characters (a character beyond U+FFFF is
  // two), padded with NUL characters to exactly 80. Any other status, or any failure of the
  // exchange, gives the empty text. Throws std::invalid_argument for an address that is not an
  // absolute http or https URL.
  static std::string GetHtmlFromUri(const std::string& resource);
  // Any thread; blocks. True when the probe page (configuration key network_probe_url) can be
  // read. Logs "IsConnectedNetwork false" when it cannot, or "IsConnectedNetwork:<message>"
  // when the probe address is unusable, at warning level.
  static bool IsConnectedNetwork();

  // ---- 8. Generic functions (any thread) ----

  // True when both are the same array (two nullptrs included); false when one is nullptr or
  // the lengths differ; else whether every pair at the same index is equal (operator==),
  // stopping at the first difference.
  template <class T>
  static bool ArraysEqual(const std::vector<T>* a1, const std::vector<T>* a2);
  template <class T>
  static bool ArraysEqual(const std::vector<T>& a1, const std::vector<T>& a2) {
    return ArraysEqual(&a1, &a2);
  }
  // A new list, its capacity the source's count, with every element converted to T in order.
  // An element that is none becomes T{} when T can be none (a pointer, std::shared_ptr,
  // std::optional); an element of another type, or none for a T that cannot be none, throws
  // std::invalid_argument naming the index and the types. For T = std::optional<U> an element
  // holding U is taken too.
  template <class T>
  static std::vector<T> ToList(const std::vector<std::any>& arrayList);
  // (v[0], v[1], v[2]); throws std::out_of_range for fewer than three values.
  static engine::Vector3 GetVectorValue(std::span<const float> v);

  // ---- 9. Component copies (main thread only; rules at the top of this header) ----

  // Copies the public fields of `original` onto the component of its exact type on
  // `destObject`, adding one when there is none. Returns it as T, or nullptr when it is not a
  // T. Throws std::invalid_argument when original's exact type has no member list and is not
  // T itself (it cannot be added by type), or cannot be made without arguments.
  template <class T>
  static T* CopyComponent(const T& original, engine::SceneObject& destObject);
  // The object's component of type T (added when it has none), after GetCopyOf(it, toAdd).
  template <class T>
  static T* AddComponent(engine::SceneObject& sceneObject, const T& toAdd);
  // Copies the state of `other` into `comp`; nullptr when their exact types differ, else
  // `comp` as T (nullptr when it is not a T).
  template <class T>
  static T* GetCopyOf(engine::Component& comp, const T& other);

 private:
  static void CopyPublicFields(const ComponentMembers& members, engine::Component& dest,
                               const engine::Component& source);
  static void CopyDeclaredState(const ComponentMembers& members, engine::Component& comp,
                                const engine::Component& other);
  // The member list of the exact type of `component`, or nullptr.
  template <class T>
  static const ComponentMembers* MembersOf(const engine::Component& component);
  template <class T>
  static T ListElement(const std::any& element, size_t index);
};

// ---- templates ----

template <class T>
bool UXFunction::ArraysEqual(const std::vector<T>* a1, const std::vector<T>* a2) {
  if (a1 == a2) {
    return true;
  }
  if (!a1 || !a2 || a1->size() != a2->size()) {
    return false;
  }
  for (size_t i = 0; i < a1->size(); ++i) {
    if (!((*a1)[i] == (*a2)[i])) {
      return false;
    }
  }
  return true;
}

namespace ux_function_detail {
// `value` cut toward zero and held within the 32-bit range; NaN gives 0. Any thread.
inline int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  double limited = std::clamp(value, double(INT32_MIN), double(INT32_MAX));
  return static_cast<int32_t>(limited);
}

template <class T>
struct CanBeNone : std::is_pointer<T> {};
template <class U>
struct CanBeNone<std::shared_ptr<U>> : std::true_type {};
template <class U>
struct CanBeNone<std::optional<U>> : std::true_type {
  using Value = U;
};
}  // namespace ux_function_detail

template <class T>
T UXFunction::ListElement(const std::any& element, size_t index) {
  using ux_function_detail::CanBeNone;
  bool none = !element.has_value() || element.type() == typeid(std::nullptr_t);
  if (none && CanBeNone<T>::value) {
    return T{};
  }
  if (const T* value = std::any_cast<T>(&element)) {
    return *value;
  }
  if constexpr (requires { typename CanBeNone<T>::Value; }) {
    if (const auto* value = std::any_cast<typename CanBeNone<T>::Value>(&element)) {
      return T(*value);
    }
  }
  std::string held = none ? "none" : engine::DottedTypeName(element.type());
  throw std::invalid_argument("ToList: element " + std::to_string(index) + " holds " + held + ", not " +
                              engine::DottedTypeName(typeid(T)));
}

template <class T>
std::vector<T> UXFunction::ToList(const std::vector<std::any>& arrayList) {
  std::vector<T> list;
  list.reserve(arrayList.size());
  for (size_t i = 0; i < arrayList.size(); ++i) {
    list.push_back(ListElement<T>(arrayList[i], i));
  }
  return list;
}

template <class T>
const ComponentMembers* UXFunction::MembersOf(const engine::Component& component) {
  if (const ComponentMembers* members = ComponentMembers::Find(typeid(component))) {
    return members;
  }
  if constexpr (requires { T::Members(); }) {
    if (typeid(component) == typeid(T)) {
      return &T::Members();
    }
  }
  return nullptr;
}

template <class T>
T* UXFunction::CopyComponent(const T& original, engine::SceneObject& destObject) {
  const ComponentMembers* members = MembersOf<T>(original);
  engine::Component* dest = nullptr;
  if (members) {
    dest = &members->FindOrAddOn(destObject);
    CopyPublicFields(*members, *dest, original);
  } else if (typeid(original) == typeid(T) && std::is_default_constructible_v<T>) {
    if constexpr (std::is_default_constructible_v<T>) {
      T* found = destObject.GetComponent<T>();
      dest = found ? found : &destObject.AddComponent<T>();
    }
  } else {
    throw std::invalid_argument("CopyComponent: " + engine::DottedTypeName(typeid(original)) +
                                " cannot be added by type (no member list, or no default constructor)");
  }
  return dynamic_cast<T*>(dest);
}

template <class T>
T* UXFunction::AddComponent(engine::SceneObject& sceneObject, const T& toAdd) {
  T* comp = sceneObject.GetComponent<T>();
  if (!comp) {
    comp = &sceneObject.AddComponent<T>();
  }
  return GetCopyOf(*comp, toAdd);
}

template <class T>
T* UXFunction::GetCopyOf(engine::Component& comp, const T& other) {
  if (typeid(comp) != typeid(other)) {
    return nullptr;
  }
  if (const ComponentMembers* members = MembersOf<T>(other)) {
    CopyDeclaredState(*members, comp, other);
  }
  return dynamic_cast<T*>(&comp);
}
