/*
 * Does the engine-side work behind a set of helpers that mostly stand alone, with a few chains
 * running between them. LoadNewSprite goes through LoadTexture to ConvertTextureToSprite,
 * IsConnectedNetwork judges by what GetHtmlFromUri returns, and DeleteFolderRecursive relies on
 * MakeDeletable having run first. Both ChangeMaterialProperty overloads share one walk over the
 * renderers, and the ScreenPointsToMargins overloads end in the one that takes four integers.
 * CopyPublicFields and CopyDeclaredState are the untyped halves of the header's component copy
 * templates, which find the member list and pass it in.
 */
#include "foundation/UXFunction.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Utf8.h"
#include "engine/data/Config.h"
#include "engine/data/EngineConfigKeys.h"
#include "engine/data/SmallFile.h"
#include "engine/net/BlockingHttpClient.h"
#include "engine/platform/Application.h"
#include "engine/platform/UrlEscape.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImagePrefetch.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"

using engine::Log;
using engine::SceneObject;

// SingletonSceneObject makes its shared objects through this overload, with `keepAcrossScenes`
// true.
SceneObject& UXFunction::CreateSceneObject(const std::string& name, bool keepAcrossScenes) {
  SceneObject& object = SceneObject::Create(name);
  if (keepAcrossScenes) {
    SetKeepAcrossScenes(&object);
  }
  return object;
}

SceneObject& UXFunction::CreateSceneObject(const SceneObject& sceneObject, bool keepAcrossScenes) {
  SceneObject& copy = SceneObject::Instantiate(sceneObject);
  if (keepAcrossScenes) {
    SetKeepAcrossScenes(&copy);
  }
  return copy;
}

void UXFunction::SetKeepAcrossScenes(engine::Object* object) {
  if (!object) {
    return;
  }
  // A scene object is tried first; a component is then replaced by the object it sits on, so both
  // kinds reach the same root call below.
  SceneObject* sceneObject = dynamic_cast<SceneObject*>(object);
  if (!sceneObject) {
    auto* component = dynamic_cast<engine::Component*>(object);
    if (!component) {
      return;
    }
    sceneObject = &component->sceneObject();
  }
  sceneObject->root().SetKeepAcrossScenes();
}

bool UXFunction::IsStreaming(std::string_view filePath) { return filePath.starts_with("http"); }

void UXFunction::ChangeShader(SceneObject* sceneObject, const std::string& shadeName) {
  if (!sceneObject) {
    return;
  }
  // The shader and the new material are both obtained before any renderer is looked up, so a
  // failure up to that point leaves the object as it was.
  auto shader = engine::Shader::Find(shadeName);
  if (!shader) {
    Log::Error("Shader is null: " + shadeName);
    return;
  }
  auto material = engine::Material::Create(shader);
  if (!material) {
    Log::Error("Material is null.");
    return;
  }
  // Held as the base Renderer so that either kind can take the material below. The warning is also
  // logged when the fallback to a plain MeshRenderer then succeeds.
  engine::Renderer* renderer = sceneObject->GetComponentInChildren<engine::SkinnedMeshRenderer>();
  if (!renderer) {
    Log::Warning("SkinnedMeshRenderer is null.");
    renderer = sceneObject->GetComponentInChildren<engine::MeshRenderer>();
    if (!renderer) {
      Log::Error("MeshRenderer is null.");
      return;
    }
  }
  renderer->SetMaterial(material);
}

std::shared_ptr<engine::Texture> UXFunction::LoadTexture(const std::string& filePath) {
  if (filePath.empty()) {
    return nullptr;
  }
  // A picture that was decoded ahead of time under this same path skips both the file read and the
  // decoding further down.
  if (std::optional<engine::DecodedImage> image = engine::ImagePrefetch::Take(filePath)) {
    auto texture = engine::Texture::Create(2, 2);
    texture->LoadDecoded(std::move(*image));
    return texture;
  }
  engine::SmallFileError why = engine::SmallFileError::None;
  engine::Result<std::string> bytes = engine::ReadSmallFile(filePath, engine::kImageFile, &why);
  if (!bytes) {
    if (why != engine::SmallFileError::Missing) {
      Log::Error("picture " + filePath + " is not loaded: " + bytes.error());
    }
    return nullptr;
  }
  // `data` refers to the text inside `bytes`, and LoadImage gets a view of it without a copy, so
  // `bytes` has to stay alive until that call returns.
  const std::string& data = bytes.value();
  auto texture = engine::Texture::Create(2, 2);
  if (!texture->LoadImage({reinterpret_cast<const uint8_t*>(data.data()), data.size()})) {
    Log::Error("picture " + filePath + " is not loaded: " + texture->lastError());
    return nullptr;
  }
  return texture;
}

// ---- scene objects ----

SceneObject* UXFunction::FindBoneRecursive(const engine::Transform* parentTransform, std::string_view name) {
  if (!parentTransform) {
    return nullptr;
  }
  for (int i = 0; i < parentTransform->childCount(); ++i) {
    engine::Transform& child = parentTransform->GetChild(i);
    if (child.sceneObject().name() == name) {
      return &child.sceneObject();
    }
    // The whole subtree of one child is searched before the next child is compared. With children
    // "Arm" (holding a "Hand") and then "Hand", a search for "Hand" returns the one under "Arm".
    if (SceneObject* found = FindBoneRecursive(&child, name)) {
      return found;
    }
  }
  return nullptr;
}

std::string UXFunction::GetSceneObjectPath(const SceneObject& sceneObject) {
  std::string path = sceneObject.name();
  // Climbs from the object to the root and puts each name in front: "Button", then "Panel/Button",
  // then "Canvas/Panel/Button".
  for (const SceneObject* parent = sceneObject.parent(); parent; parent = parent->parent()) {
    path = parent->name() + "/" + path;
  }
  return path;
}

bool UXFunction::IsActiveInHierarchy(const SceneObject& sceneObject) {
  const SceneObject* parent = sceneObject.parent();
  return !parent || parent->activeInHierarchy();
}

void UXFunction::AppQuit() { engine::Application::Quit(0); }

// ---- textures and sprites ----

std::shared_ptr<engine::Sprite> UXFunction::LoadNewSprite(const std::string& filePath, float pixelsPerUnit,
                                                          engine::SpriteMeshType spriteType) {
  return ConvertTextureToSprite(LoadTexture(filePath), pixelsPerUnit, spriteType);
}

std::shared_ptr<engine::Sprite> UXFunction::LoadNewSprite(std::shared_ptr<engine::Texture> spriteTexture,
                                                          float pixelsPerUnit, engine::SpriteMeshType spriteType) {
  return ConvertTextureToSprite(std::move(spriteTexture), pixelsPerUnit, spriteType);
}

std::shared_ptr<engine::Sprite> UXFunction::ConvertTextureToSprite(std::shared_ptr<engine::Texture> texture,
                                                                   float pixelsPerUnit,
                                                                   engine::SpriteMeshType spriteType) {
  // Without a texture the sprite maker is still asked, so that it logs its refusal.
  engine::Rect whole = texture ? engine::Rect(0, 0, float(texture->width()), float(texture->height())) : engine::Rect();
  // `whole` is worked out in its own statement because the move here empties `texture`; reading
  // the size inside this argument list could come after the move.
  return engine::Sprite::Create(std::move(texture), whole, engine::Vector2(0, 0), pixelsPerUnit, 0, spriteType);
}

// ---- materials and renderers ----

namespace {

// Calls `set` on each material that has `property`, over all renderers found; empty slots are
// passed over. A material that turns up in two slots is handed to `set` twice, which does no harm
// while callers store a fixed value. A new caller that adds to or scales the old value would need
// to allow for that.
template <class Set>
void ForEachMaterialWith(SceneObject* sceneObject, const std::string& property, Set set) {
  if (!sceneObject) {
    return;
  }
  for (auto* renderer : sceneObject->GetComponentsInChildren<engine::Renderer>()) {
    for (const auto& material : renderer->materials()) {
      if (material && material->HasProperty(property)) {
        set(*material);
      }
    }
  }
}

}  // namespace

bool UXFunction::ChangeMaterial(SceneObject* sceneObject, std::shared_ptr<engine::Material> material,
                                bool applyMainTexture) {
  if (!sceneObject) {
    return false;
  }
  if (!material) {
    Log::Error("ChangeMaterial: material is null.");
    return false;
  }
  for (auto* renderer : sceneObject->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
    // This list is edited locally and takes effect only when SetMaterials hands it back after the
    // loop.
    engine::Renderer::MaterialList slots = renderer->materials();
    if (slots.empty()) {
      continue;
    }
    for (auto& slot : slots) {
      if (applyMainTexture) {
        // Has to run before the slot is overwritten, since the old material is where the texture
        // comes from. All slots share the one `material`, so each turn replaces the texture set by
        // the turn before: slots with textures A and B leave B, and an empty last slot leaves
        // none.
        material->SetMainTexture(slot ? slot->mainTexture() : nullptr);
      }
      slot = material;
    }
    renderer->SetMaterials(std::move(slots));
  }
  // This is also the result when no skinned mesh renderer was found or none of them had slots;
  // true does not prove that something changed.
  return true;
}

void UXFunction::ChangeMaterialProperty(SceneObject* sceneObject, const std::string& property, float val) {
  ForEachMaterialWith(sceneObject, property, [&](engine::Material& material) { material.SetFloat(property, val); });
}

void UXFunction::ChangeMaterialProperty(SceneObject* sceneObject, const std::string& property, engine::Color val) {
  ForEachMaterialWith(sceneObject, property, [&](engine::Material& material) { material.SetColor(property, val); });
}

// ---- layout ----

namespace {

// Puts the rectangle's pivot at its anchor reference point, including depth.
void ZeroAnchoredPosition(engine::RectTransform& rect) {
  rect.SetAnchoredPosition({0, 0});
  // Read after the anchored position is set, so that the x and y written back below are the new
  // ones and only the depth is cleared.
  engine::Vector3 local = rect.localPosition();
  if (local.z != 0) {
    rect.SetLocalPosition({local.x, local.y, 0});
  }
}

// -90 and 270 describe the same turn, so both spellings of the angle are accepted.
bool IsQuarterTurn(float degrees) {
  using engine::math::Approximately;
  return Approximately(degrees, -90) || Approximately(degrees, 90) || Approximately(degrees, 270);
}

}  // namespace

void UXFunction::StretchImageFullScreen(engine::RawImage& rawImage, const engine::RectTransform& parent,
                                        float rotAngle) {
  using engine::math::Approximately;
  engine::RectTransform& rect = rawImage.rectTransform();
  engine::Vector3 world = rect.eulerAngles();
  engine::Transform* above = rect.parent();
  engine::Vector3 aboveEuler = above ? above->eulerAngles() : engine::Vector3{};
  // The asked-for angle is a world angle, so the parent's angles are taken off, component by
  // component, to get the local one. Under a parent turned by 30 degrees about z, a `rotAngle` of
  // 90 is stored as 60.
  rect.SetLocalEulerAngles(engine::Vector3{world.x, world.y, rotAngle} - aboveEuler);

  // The layout is chosen by the world angle read back after the turn, not by `rotAngle` itself.
  float degrees = rect.eulerAngles().z;
  if (Approximately(degrees, 0) || Approximately(degrees, 180)) {
    ZeroAnchoredPosition(rect);
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
  } else if (IsQuarterTurn(degrees)) {
    engine::Rect area = parent.rect();
    // Guards the divisions below against a zero side; written as a negated test so that NaN is
    // refused as well. The rotation has already been applied when this throws.
    if (!(area.width > 0 && area.height > 0)) {
      throw std::invalid_argument("StretchImageFullScreen: the parent rectangle has no area");
    }
    float aspect = area.width / area.height;
    // Anchors are fractions of the parent, so the swap of width and height is expressed as ratios.
    // For a parent of 1920 x 1080, `aspect` is 1.778 and `halfWidth` 0.28125: the anchors span
    // 0.5625 of the width, which is 1080, and 1.778 of the height, which is 1920. The vertical
    // anchors therefore lie outside 0 to 1, at about -0.389 and 1.389.
    float halfWidth = (1 / aspect) * 0.5f;
    rect.SetAnchorMin({0.5f - halfWidth, 0.5f - aspect * 0.5f});
    rect.SetAnchorMax({0.5f + halfWidth, 0.5f + aspect * 0.5f});
    ZeroAnchoredPosition(rect);
  } else {
    return;
  }
  rect.SetPivot({0.5f, 0.5f});
  // Zero offsets put the edges exactly on the anchors chosen above, whatever size the rectangle
  // had before.
  rect.SetOffsetMin({0, 0});
  rect.SetOffsetMax({0, 0});
}

void UXFunction::SetAndStretchToParentSize(engine::RectTransform& rect, engine::RectTransform& parent) {
  // Both anchors at the centre: the rectangle is then exactly its size delta, the parent's size.
  // (Crossed anchors, min (1, 0) and max (0, 1), would add -width and +height to that and give a
  // rectangle of no width and twice the parent's height.)
  rect.SetAnchorMin({0.5f, 0.5f});
  rect.SetAnchorMax({0.5f, 0.5f});
  rect.SetPivot({0.5f, 0.5f});
  engine::Rect area = parent.rect();
  rect.SetSizeDelta({area.width, area.height});
  rect.SetParent(&parent, true);
}

Margin UXFunction::ScreenPointsToMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  using ux_function_detail::TruncateToInt32;
  // The arguments come as left, top, right, bottom, but Margin is built as left, right, top,
  // bottom. On a 1920 x 1080 screen the edges 100, 980, 500, 200 give left 100, right 1420, top
  // 100, bottom 200. Subtracting as doubles keeps an extreme edge value from overflowing 32 bits
  // before it is clamped.
  return Margin(left, TruncateToInt32(double(engine::Screen::width()) - right),
                TruncateToInt32(double(engine::Screen::height()) - top), bottom);
}

Margin UXFunction::ScreenPointsToMargins(const Margin& screen) {
  return ScreenPointsToMargins(screen.left, screen.top, screen.right, screen.bottom);
}

Margin UXFunction::ScreenPointsToMargins(const engine::Rect& screen) {
  using ux_function_detail::TruncateToInt32;
  // The origin is at the bottom left, so the top edge is yMax and the bottom edge yMin.
  return ScreenPointsToMargins(TruncateToInt32(screen.xMin()), TruncateToInt32(screen.yMax()),
                               TruncateToInt32(screen.xMax()), TruncateToInt32(screen.yMin()));
}

// ---- files and text ----

namespace {

namespace fs = std::filesystem;

// Restores the owner's permissions on `folder` and everything below it, so that it can be
// listed and emptied. Links are left alone: following one could change files outside.
void MakeDeletable(const fs::path& folder) {
  // Comes before the listing, because a folder whose owner lacks read or search permission cannot
  // be iterated. Subfolders get the same treatment when the recursion enters them.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // Tested first because is_directory and is_regular_file look through a link at its target;
    // without this, a link to a folder would be entered.
    if (entry.is_symlink()) {
      continue;
    }
    if (entry.is_directory()) {
      MakeDeletable(entry.path());
    } else if (entry.is_regular_file()) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
  }
}

}  // namespace

void UXFunction::DeleteFolderRecursive(const fs::path& baseDir) {
  // Must precede MakeDeletable, which would change permissions on the link's target and list its
  // contents.
  if (fs::is_symlink(baseDir)) {
    fs::remove(baseDir);
    return;
  }
  // This step also brings out the errors for a wrong path: a missing one fails when its
  // permissions are changed, and a plain file fails when it is listed. remove_all alone would
  // accept a missing path without complaint and would delete a plain file.
  MakeDeletable(baseDir);
  fs::remove_all(baseDir);
}

std::string UXFunction::GetSizeToString(int64_t size) {
  // The magnitude as unsigned, so that the most negative count has one too.
  uint64_t magnitude = size < 0 ? 0 - static_cast<uint64_t>(size) : static_cast<uint64_t>(size);
  std::string sign = size < 0 ? "-" : "";
  if (magnitude < 1024) {
    return sign + std::to_string(magnitude) + " B";
  }
  struct Unit {
    int fromBit;  // the unit applies from 2^fromBit bytes
    int shift;    // bits dropped before the last division by 1024
    const char* name;
  };
  // Ordered from the largest unit down, so the first entry whose threshold is reached is the right
  // one. A new entry has to keep that order, with the smallest unit last.
  static constexpr Unit kUnits[] = {{60, 50, "EB"}, {50, 40, "PB"}, {40, 30, "TB"},
                                    {30, 20, "GB"}, {20, 10, "MB"}, {10, 0, "KB"}};
  // Starts at KB so that the pointer is always valid; any magnitude that gets here is at least
  // 1024 and so matches an entry in the loop.
  const Unit* unit = &kUnits[std::size(kUnits) - 1];
  for (const Unit& candidate : kUnits) {
    if (magnitude >= (uint64_t{1} << candidate.fromBit)) {
      unit = &candidate;
      break;
    }
  }
  // value / 1024 in hundredths, rounded half away from zero; exact, as value < 2^20.
  uint64_t value = magnitude >> unit->shift;
  // Adding 512, half the divisor, does the rounding: 1536 bytes give (153600 + 512) / 1024 = 150,
  // shown as "1.50KB". The unit is fixed before rounding, so 1048575 bytes, one short of a
  // megabyte, read "1024.00KB" and not "1.00MB".
  uint64_t hundredths = (value * 100 + 512) / 1024;
  return sign + fmt::format("{}.{:02}{}", hundredths / 100, hundredths % 100, unit->name);
}

// ---- links and network ----

std::string UXFunction::SetEscapeURL(std::string_view url) {
  std::string escaped = engine::EscapeURL(url);
  std::string result;
  result.reserve(escaped.size());
  for (char c : escaped) {
    if (c == '+') {
      result += "%20";
    } else {
      result += c;
    }
  }
  return result;
}

void UXFunction::SendEmail(const std::string& subject, const std::string& body, const std::string& receiver,
                           const std::string& version, const std::string& deviceId) {
  std::string filled;
  try {
    // The template is known only at run time, so a bad placeholder or a stray brace shows up as a
    // format_error here and not when compiling.
    filled = fmt::format(fmt::runtime(body), engine::Application::DeviceModel(),
                         engine::Application::OperatingSystem(), version, deviceId);
  } catch (const fmt::format_error& e) {
    Log::Error(std::string("SendEmail: the body is not a valid template: ") + e.what());
    return;
  }
  // Escaping follows the filling: the other way round, the braces of the template would already be
  // percent codes and the inserted device values would go into the link unescaped.
  std::string link = "mailto:" + receiver + "?subject=" + SetEscapeURL(subject) + "&body=" + SetEscapeURL(filled);
  engine::Application::OpenURL(link);
}

namespace {

constexpr size_t kHtmlUnits = 80;  // characters of the page kept, as a text reader counts them
// Enough bytes for kHtmlUnits characters of any kind, after a byte order mark.
constexpr size_t kHtmlBytes = 3 + kHtmlUnits * 4;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The first `units` characters of `body` read as UTF-8 text, padded with NULs to `units`.
std::string TextPrefix(std::string_view body, size_t units) {
  if (body.starts_with(kByteOrderMark)) {
    body.remove_prefix(kByteOrderMark.size());
  }
  std::string text;
  size_t used = 0;
  while (!body.empty()) {
    engine::Utf8::Sequence sequence = engine::Utf8::Next(body, 0);
    size_t cost = sequence.codePoint > 0xFFFF ? 2 : 1;  // a surrogate pair in a text reader's buffer
    // A character that needs two units is never split. With 79 of 80 units used, an emoji costs 2
    // and ends the loop, and the last unit is filled with a NUL.
    if (used + cost > units) {
      break;
    }
    text += sequence.valid ? body.substr(0, sequence.length) : engine::Utf8::kReplacementBytes;
    body.remove_prefix(sequence.length);
    used += cost;
  }
  // Padding is counted in units, not bytes, so the string can be longer than `units` bytes. It
  // also means that an empty page gives 80 NULs rather than an empty string, which keeps it apart
  // from a failed read.
  text.append(units - used, '\0');
  return text;
}

}  // namespace

std::string UXFunction::GetHtmlFromUri(const std::string& resource) {
  // Stays outside the try block below, whose handler would otherwise catch this invalid_argument
  // and turn a malformed address into an empty result.
  if (engine::Result<void> checked = engine::BlockingHttpClient::CheckUrl(resource); !checked) {
    throw std::invalid_argument(checked.error());
  }
  try {
    engine::BlockingHttpClient client;
    engine::Result<engine::BlockingHttpResponse> response = client.Get(resource, kHtmlBytes);
    if (!response || response.value().statusCode < 200 || response.value().statusCode > 298) {
      return {};
    }
    return TextPrefix(response.value().body, kHtmlUnits);
  } catch (const std::exception&) {
    return {};  // out of memory or threads: the page simply could not be read
  }
}

bool UXFunction::IsConnectedNetwork() {
  try {
    std::string probeUrl = engine::Config::Global().GetString(engine::config_keys::kNetworkProbeUrl);
    // Emptiness is enough as a test because a page that was read is padded and so never empty,
    // even when it has no content.
    if (!GetHtmlFromUri(probeUrl).empty()) {
      return true;
    }
    Log::Warning("IsConnectedNetwork false");
  } catch (const std::exception& e) {
    Log::Warning(std::string("IsConnectedNetwork:") + e.what());
  }
  return false;
}

// ---- generic functions ----

engine::Vector3 UXFunction::GetVectorValue(std::span<const float> v) {
  // Indexing a span is not checked, so the length has to be tested first. Values after the third
  // are ignored.
  if (v.size() < 3) {
    throw std::out_of_range("GetVectorValue needs three values, not " + std::to_string(v.size()));
  }
  return {v[0], v[1], v[2]};
}

// ---- component copies ----

void UXFunction::CopyPublicFields(const ComponentMembers& members, engine::Component& dest,
                                  const engine::Component& source) {
  // Starts at the exact type's own list and follows base() until there is none, so inherited
  // public fields are copied as well.
  for (const ComponentMembers* list = &members; list; list = list->base()) {
    for (const ComponentMembers::Field& field : list->fields()) {
      if (field.access == ComponentMembers::Access::Public && field.storage == ComponentMembers::Storage::Instance) {
        field.assign(dest, source);
      }
    }
  }
}

void UXFunction::CopyDeclaredState(const ComponentMembers& members, engine::Component& comp,
                                   const engine::Component& other) {
  // Only this one list is used, without following base(). Properties go before fields, so if a
  // setter changes a field that is listed here and copied below, the value copied from `other` is
  // the one that stays.
  for (const ComponentMembers::Property& property : members.properties()) {
    if (!property.writable || property.obsolete) {
      continue;
    }
    try {
      property.copy(comp, other);
    } catch (const std::exception&) {
      // One property that cannot be read or written does not stop the others.
    }
  }
  // Unlike the properties, nothing is caught in this loop: when a field throws, the properties and
  // the fields before it have already been written into `comp`.
  for (const ComponentMembers::Field& field : members.fields()) {
    if (field.storage != ComponentMembers::Storage::Instance || field.obsolete) {
      continue;
    }
    switch (field.kind) {
      case ComponentMembers::Kind::Array:
        if (field.length(other) > 0) {
          field.copyArray(comp, other);
        }
        break;
      case ComponentMembers::Kind::Value:
        field.assign(comp, other);
        break;
      case ComponentMembers::Kind::Class:
        break;  // a reference to another object stays as it is
    }
  }
}
