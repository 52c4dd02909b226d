/*
 * Runs the app's scenes under test and drives them through the input path the app uses. The
 * constructor prepares config, preferences, clips and scene registrations, but a scene exists only
 * after Load. From then on Frame and Key write events into engine::Input and step the runtime,
 * whose input step hands them to the EventSystem. The _fed flag ties the two sides together: it
 * tells the input step that this frame's events are already in place. Much of what is set up
 * belongs to the process, not to the fixture, so the destructor resets it for the next test.
 */
#include "SceneFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/data/Config.h"
#include "engine/data/PlayerPrefs.h"
#include "engine/data/Resources.h"
#include "engine/media/MediaLoaders.h"
#include "engine/media/VideoClip.h"
#include "engine/net/NetworkThread.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRenderer.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/EpisodeHandOff.h"
#include "screens/scenes/SceneRegistry.h"
#include "services/AdsConfigKeys.h"
#include "services/ServiceConfigKeys.h"
#include "support/media/TestClips.h"
#include "video/VideoPlayerController.h"
#include "video/VideoPlayerManager.h"
#include "video/VideoPlayerTest.h"
#include "video/VideoTemplates.h"

namespace scenes_test {

namespace {

using engine::SceneObject;
using engine::Vector2;

// SDL's null audio driver for machines without a sound card; a value from the environment stays.
const bool kDummyAudio = [] {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

// Nothing listens there: the app controller's launch report fails at once.
constexpr const char* kNoServer = "https://127.0.0.1:9/";

// ASSERT macros return from the enclosing function and don't compile in a constructor, hence this
// void helper. A failed Set is reported, but the constructor carries on.
void SetConfig(std::string_view key, engine::ConfigValue value) {
  auto set = engine::Config::Global().Set(key, std::move(value));
  ASSERT_TRUE(set.ok()) << set.error();
}

std::filesystem::path Clip(int frames) {
  media_test::ClipSpec clipSpec;
  clipSpec.frames = frames;
  return media_test::SharedClip(clipSpec);
}

engine::PointerEvent Pointer(engine::PointerEvent::Kind kind, Vector2 at) { return {kind, at}; }

}  // namespace

SceneTest::SceneTest(int width, int height)
    : graphics(engine::Graphics::Create({.width = width, .height = height, .backend = engine::GraphicsBackend::Headless})) {
  (void)kDummyAudio;
  engine::Input::Reset();
  auto& config = engine::Config::Global();
  // The keys are defined before the SetConfig calls below give them their test values.
  Nevo::DefineServiceConfigKeys(config);
  UXUI::DefineAdsConfigKeys(config);
  SetConfig(Nevo::config_keys::kEventServer, std::string(kNoServer));
  SetConfig(Nevo::config_keys::kStorageHost, std::string(kNoServer));
  SetConfig(UXUI::config_keys::kAdsEnabled, false);
  // Kept in the fixture's own temporary folder, so stored preferences don't carry over between
  // tests.
  engine::PlayerPrefs::Open(temp / "data" / "prefs.json");
  PackageResources();
  engine::RegisterMediaLoaders();
  UXManager::RegisterVideoTemplates();
  UXUI::RegisterScenes(runtime.Scenes());
  // As the window's pump does: a frame nobody fed starts with no pointer events.
  runtime.SetInputStep([this] {
    // Frame and Key have already called BeginFrame and then added their events; a second call here
    // would drop them before the EventSystem sees them.
    if (!_fed) {
      engine::Input::BeginFrame();
    }
    // Cleared on each step, so a later step that nobody fed doesn't see the old events again.
    _fed = false;
    events.Process();
  });
}

// The body runs before the members are destroyed, so resources are cleared and the network thread
// is stopped while the runtime and the temporary folder still exist.
SceneTest::~SceneTest() {
  UXUI::EpisodeHandOff::Uninstall();
  UXManager::VideoPlayerController::_curVideoNumber = 0;
  engine::Resources::Clear();
  engine::NetworkThread::Shutdown();
  engine::Config::Global().Reset();
  engine::PlayerPrefs::Close();
}

// The clips under the catalogue's and the logos' names, and the build's artwork when there is.
void SceneTest::PackageResources() {
  // copy_file doesn't create parent folders, so both must exist first.
  std::filesystem::create_directories(temp / "Sample");
  std::filesystem::create_directories(temp / "Logo");
  // Clip paths carry no extension: number 0 is "Sample/trailer" and lands in Sample/trailer.mp4
  // with 10 frames. copy_file throws if the target exists, so two numbers can't share a path.
  for (int number = 0; number < UXUI::EpisodeCatalogue::kCount; ++number) {
    std::string resource = UXUI::EpisodeCatalogue::ClipPath(number);
    std::filesystem::copy_file(Clip(ClipFrames(number)), temp / (resource + ".mp4"));
  }
  std::filesystem::copy_file(Clip(kLogoFrames), temp / "Logo" / "logo_1.mp4");
  std::filesystem::copy_file(Clip(kLogoFrames), temp / "Logo" / "logo_2.mp4");
  std::filesystem::path art = engine::Resources::DefaultRoot() / "UI";
  std::error_code error;
  // With the error code, a folder that can't be examined counts as absent instead of throwing.
  if (std::filesystem::is_directory(art, error)) {
    std::filesystem::create_directory_symlink(art, temp / "UI");
  }
  engine::Resources::SetRoot(temp.path());
}

void SceneTest::Load(const std::string& scene) {
  runtime.Scenes().LoadScene(scene);
  Frame();
  Frame();
}

void SceneTest::Frame(std::initializer_list<engine::PointerEvent> pointer, double dt) {
  engine::Input::BeginFrame();
  for (const auto& event : pointer) {
    switch (event.kind) {
      case engine::PointerEvent::Kind::Down: engine::Input::PointerDown(event.position); break;
      case engine::PointerEvent::Kind::Up: engine::Input::PointerUp(event.position); break;
      case engine::PointerEvent::Kind::Move: engine::Input::PointerMove(event.position); break;
    }
  }
  // Set before the step, because the input step reads it from inside Step.
  _fed = true;
  runtime.Step(dt);
}

// The limit is real time while dt is scene time, so a dt of 0 waits for the decoders without
// moving the scene. The condition is tested before each frame: if it already holds, no frame runs,
// and if the last frame fulfilled it, that counts even past the deadline.
bool SceneTest::RunUntil(const std::function<bool()>& done, double dt, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    Frame({}, dt);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

namespace {

// Depth first, the object before its children, so a parent wins over a descendant of the same
// name.
SceneObject* FindIn(SceneObject& object, const std::string& name) {
  if (object.name() == name) {
    return &object;
  }
  for (const auto& child : object.children()) {
    if (SceneObject* found = FindIn(*child, name)) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace

SceneObject* SceneTest::Find(const std::string& name) {
  for (engine::Scene* scene : runtime.Scenes().LoadedScenes()) {
    for (SceneObject* root : scene->GetRootObjects()) {
      if (SceneObject* found = FindIn(*root, name)) {
        return found;
      }
    }
  }
  return nullptr;
}

SceneObject& SceneTest::Obj(const std::string& name) {
  SceneObject* object = Find(name);
  if (!object) {
    ADD_FAILURE() << "no object " << name;
    return SceneObject::Create("missing " + name);
  }
  return *object;
}

std::string SceneTest::TextOf(const std::string& name) {
  auto* text = Obj(name).GetComponent<engine::Text>();
  // The marker tells an object without a Text component from one whose text is empty.
  return text ? text->text() : "<no text>";
}

// Corners 0 and 2 are taken as bottom left and top right: (100, 50) and (300, 90) give a rectangle
// at (100, 50), 200 wide and 40 high. The object must have a RectTransform, as the cast isn't
// checked.
engine::Rect SceneTest::ScreenRect(const SceneObject& object) {
  auto corners = static_cast<const engine::RectTransform&>(object.transform()).GetWorldCorners();
  return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

engine::Button* SceneTest::FindButton(const std::string& handler, const std::optional<std::string>& argument) {
  for (engine::Button* button : engine::FindObjectsOfType<engine::Button>()) {
    if (button->IsInteractable() && button->onClick.HasHandler(handler, argument)) {
      return button;
    }
  }
  return nullptr;
}

// The assertions leave only this method; the calling test continues after a failure.
void SceneTest::Click(const std::string& handler, const std::optional<std::string>& argument) {
  engine::Button* button = FindButton(handler, argument);
  ASSERT_NE(button, nullptr) << "no shown button bound to " << handler << "(" << argument.value_or("") << ")";
  engine::Rect rect = ScreenRect(button->sceneObject());
  Vector2 at = rect.center();
  SceneObject* hit = engine::EventSystem::Raycast(at);
  // The topmost hit may be a child of the button, such as its label, and still counts.
  ASSERT_TRUE(hit && (hit == &button->sceneObject() || hit->transform().IsChildOf(button->transform())))
      << handler << " is covered at its centre by " << (hit ? hit->name() : std::string("nothing"));
  Frame({Pointer(engine::PointerEvent::Kind::Down, at), Pointer(engine::PointerEvent::Kind::Up, at)});
}

void SceneTest::Key(engine::KeyCode key) {
  // The input step clears _fed, so both the press and the release set it anew.
  for (bool down : {true, false}) {
    engine::Input::BeginFrame();
    engine::Input::SetKey(key, down);
    _fed = true;
    runtime.Step(kFrame);
  }
}

void SceneTest::Drag(Vector2 from, Vector2 to, float step) {
  Frame({Pointer(engine::PointerEvent::Kind::Down, from)});
  Vector2 at = from;
  float length = std::hypot(to.x - from.x, to.y - from.y);
  // Rounded up, at least one: 100 pixels at a step of 40 make 3 moves of about 33 each. The step
  // must be above zero.
  int moves = std::max(1, static_cast<int>(std::ceil(length / step)));
  for (int move = 1; move <= moves; ++move) {
    float part = static_cast<float>(move) / static_cast<float>(moves);
    at = {from.x + (to.x - from.x) * part, from.y + (to.y - from.y) * part};
    Frame({Pointer(engine::PointerEvent::Kind::Move, at)});
  }
  // The release reuses the last move's position, which is the target.
  Frame({Pointer(engine::PointerEvent::Kind::Up, at)});
}

std::string SceneTest::PlayingClip() const {
  auto* controller = UXUI::VideoPlayerTest::controller.get();
  return controller && controller->_videoClip ? controller->_videoClip->resourcePath() : "";
}

bool SceneTest::WaitUntilPlaying() {
  // With no time passing, a clip of ten frames can't run out while the wait lasts.
  return RunUntil([] { return UXManager::VideoPlayerManager::Instance()->IsPlaying(); }, 0.0);
}

void SceneTest::Screenshot(const std::filesystem::path& file) {
  // Stepping a frame doesn't draw here, so the picture is composed just before it is saved.
  engine::UIRenderer::Render(*graphics);
  ASSERT_TRUE(graphics->SaveScreenshot(file)) << file;
}

}  // namespace scenes_test
