/*
 * Turns resource names into files under one root folder, and template names into new scene
 * objects. Root, templates and loaders are process-wide state, built on first use. A typed load
 * picks its loader by type, then asks FindFile for the path; templates skip the disk and run a
 * registered builder. Set the root before looking up files.
 */
#include "engine/data/Resources.h"

#include <algorithm>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {

struct ResourceState {
  std::mutex mutex;  // guards root
  std::filesystem::path root;
  std::map<std::string, std::shared_ptr<const Prefab>> templates;
};

ResourceState& State() {
  static ResourceState state;
  return state;
}

// Parts are compared whole, so "a..b" passes, while "a/../b" is refused even though it would stay
// inside. An absolute path must be refused because joining it to the root with "/" would discard
// the root.
bool LeavesRoot(const std::filesystem::path& relative) {
  if (relative.is_absolute() || relative.has_root_name()) {
    return true;
  }
  return std::any_of(relative.begin(), relative.end(), [](auto& part) { return part == ".."; });
}

}  // namespace

// Loaders are stored type-erased; the type_index key is what makes the cast back to T in Load
// valid.
std::map<std::type_index, Resources::AnyLoader>& Resources::Loaders() {
  static std::map<std::type_index, AnyLoader> loaders;
  return loaders;
}

void Resources::SetRoot(std::filesystem::path root) {
  std::lock_guard lock(State().mutex);
  State().root = std::move(root);
}

const std::filesystem::path& Resources::Root() {
  std::lock_guard lock(State().mutex);
  return State().root;
}

std::filesystem::path Resources::DefaultRoot() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    return std::filesystem::current_path(ec) / "share" / "tovikmoor";
  }
  // Normalised as text only: /opt/app/bin/x gives a folder under /opt/app/share.
  return (exe.parent_path() / ".." / "share" / "tovikmoor").lexically_normal();
}

std::optional<std::filesystem::path> Resources::FindFile(std::string_view resourcePath) {
  std::filesystem::path relative{std::string(resourcePath)};
  if (resourcePath.empty() || LeavesRoot(relative)) {
    return std::nullopt;
  }
  std::filesystem::path full = Root() / relative;
  std::error_code ec;
  if (std::filesystem::is_regular_file(full, ec)) {
    return full;
  }
  std::vector<std::filesystem::path> matches;
  // The whole last part, so "clip.v2" finds "clip.v2.mp4", but "clip" does not.
  std::string stem = full.filename().string();
  for (auto it = std::filesystem::directory_iterator(full.parent_path(), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const auto& path = it->path();
    if (it->is_regular_file(ec) && path.stem().string() == stem && path.has_extension()) {
      matches.push_back(path);
    }
  }
  if (matches.empty()) {
    return std::nullopt;
  }
  // Directory order is unspecified; sorting makes "trailer.jpg" win over "trailer.mp4" on every
  // run.
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

void Resources::RegisterTemplate(const std::string& name, std::function<void(SceneObject& root)> build) {
  // Registering a name again replaces its entry; a prefab already handed out keeps its old
  // builder.
  State().templates[name] = std::make_shared<const Prefab>(Prefab{name, std::move(build)});
}

std::shared_ptr<const Prefab> Resources::LoadTemplate(const std::string& name) {
  auto it = State().templates.find(name);
  if (it == State().templates.end()) {
    Log::Error("Resources.Load: no template called " + name);
    return nullptr;
  }
  return it->second;
}

SceneObject& Resources::Instantiate(const Prefab& prefab, Transform* parent) {
  auto slash = prefab.name.rfind('/');
  std::string last = slash == std::string::npos ? prefab.name : prefab.name.substr(slash + 1);
  // Opened before the object is created, so it spans creation, parenting and the builder.
  BuildScope scope;
  SceneObject& root = SceneObject::Create(last + "(Clone)");
  if (parent) {
    root.transform().SetParent(parent, false);
  }
  if (prefab.build) {
    prefab.build(root);
  }
  return root;
}

// The root folder stays set, and prefabs still held by callers stay valid.
void Resources::Clear() {
  State().templates.clear();
  Loaders().clear();
}

}  // namespace engine
