/*
 * Sets up the process-wide state an app test needs (input, configuration, resource root, loaders,
 * templates) and resets much of it at the end, so that tests in one process don't inherit it from
 * each other. Input takes one path: Frame, Key or HoldKey feeds it and sets `_fed`, then
 * runtime.Step runs the input step, which hands the input to the EventSystem. RunUntil repeats
 * such frames until a condition holds. Lookups by name go through the virtual Find, which a
 * derived fixture supplies.
 */
#include "support/app/AppFixture.h"

#include <cstdlib>
#include <string_view>

#include "engine/data/Config.h"
#include "engine/data/PlayerPrefs.h"
#include "engine/data/Resources.h"
#include "engine/media/MediaLoaders.h"
#include "engine/media/VideoClip.h"
#include "engine/net/NetworkThread.h"
#include "engine/ui/Text.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/EpisodeHandOff.h"
#include "services/AdsConfigKeys.h"
#include "services/ServiceConfigKeys.h"
#include "video/VideoPlayerController.h"
#include "video/VideoPlayerManager.h"
#include "video/VideoPlayerTest.h"
#include "video/VideoTemplates.h"
#include "support/FramePump.h"

namespace testing_support {

namespace {

// SDL's null audio driver for machines without a sound card; a value from the environment stays.
const bool kDummyAudio = [] {
  // The last argument 0 means an already set variable is not overwritten.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

// Nothing listens there: the app controller's launch report fails at once, off the tests' way.
constexpr const char* kNoServer = "https://127.0.0.1:9/";

// A separate void function because ASSERT_TRUE returns from the function it stands in, which a
// constructor does not allow. After a failure the constructor therefore carries on, with the
// failure recorded.
void SetConfig(std::string_view key, engine::ConfigValue value) {
  auto set = engine::Config::Global().Set(key, std::move(value));
  ASSERT_TRUE(set.ok()) << set.error();
}

std::unique_ptr<engine::Graphics> MakeScreen(std::optional<AppFixture::Screen> screen) {
  if (!screen) {
    return nullptr;
  }
  return engine::Graphics::Create(
      {.width = screen->width, .height = screen->height, .backend = engine::GraphicsBackend::Headless});
}

}  // namespace

AppFixture::AppFixture(std::optional<Screen> screen) : graphics(MakeScreen(screen)) {
  (void)kDummyAudio;
  engine::Input::Reset();
  auto& config = engine::Config::Global();
  Nevo::DefineServiceConfigKeys(config);
  UXUI::DefineAdsConfigKeys(config);
  SetConfig(Nevo::config_keys::kEventServer, std::string(kNoServer));
  SetConfig(Nevo::config_keys::kStorageHost, std::string(kNoServer));
  SetConfig(UXUI::config_keys::kAdsEnabled, false);
  engine::Resources::SetRoot(temp.path());
  engine::RegisterMediaLoaders();
  UXManager::RegisterVideoTemplates();
  // As the window's pump does: a frame nobody fed starts with no pointer events.
  runtime.SetInputStep([this] {
    // BeginFrame here would drop the input a test has just fed, so it runs only for frames nobody
    // fed. The flag is cleared on each pass and thus covers a single step.
    if (!_fed) {
      engine::Input::BeginFrame();
    }
    _fed = false;
    events.Process();
  });
}

// The body runs before the members are destroyed, so the runtime, the fakes and the temporary
// folder still exist while the global state is taken down.
AppFixture::~AppFixture() {
  UXUI::EpisodeHandOff::Uninstall();
  UXManager::VideoPlayerController::_curVideoNumber = 0;
  engine::Resources::Clear();
  engine::NetworkThread::Shutdown();
  engine::Config::Global().Reset();
  engine::PlayerPrefs::Close();
}

// The resource "Logo/logo_1" becomes Logo/logo_1.mp4 in the temporary folder. Packaging the same
// name again replaces the earlier clip instead of throwing.
void AppFixture::PackageClip(const std::filesystem::path& clip, const std::string& resource) {
  std::filesystem::path file = temp / (resource + ".mp4");
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::copy_file(clip, file, std::filesystem::copy_options::overwrite_existing);
}

void AppFixture::PackageCatalogue(const std::function<std::filesystem::path(int number)>& clipOf) {
  for (int number = 0; number < UXUI::EpisodeCatalogue::kCount; ++number) {
    PackageClip(clipOf(number), UXUI::EpisodeCatalogue::ClipPath(number));
  }
}

void AppFixture::Frame(std::initializer_list<engine::PointerEvent> pointer, double dt) {
  testing_support::FeedPointer(pointer);
  _fed = true;
  runtime.Step(dt);
}

void AppFixture::Key(engine::KeyCode key) {
  // Each pass is a whole frame of its own, and `_fed` has to be set again because the previous
  // step cleared it.
  for (bool down : {true, false}) {
    engine::Input::BeginFrame();
    engine::Input::SetKey(key, down);
    _fed = true;
    runtime.Step(kFrame);
  }
}

void AppFixture::HoldKey(engine::KeyCode key, int frames) {
  // The bound is inclusive to make room for the release: with 6 frames the key is down in passes 0
  // to 5 and up in pass 6, seven steps in all.
  for (int frame = 0; frame <= frames; ++frame) {
    engine::Input::BeginFrame();
    engine::Input::SetKey(key, frame < frames);
    _fed = true;
    runtime.Step(kFrame);
  }
}

bool AppFixture::RunUntil(const std::function<bool()>& done, double dt, std::chrono::milliseconds limit) {
  return testing_support::PumpUntil(runtime, done, [&] { Frame({}, dt); }, limit);
}

engine::SceneObject& AppFixture::Obj(const std::string& name) {
  engine::SceneObject* object = Find(name);
  if (!object) {
    ADD_FAILURE() << "no object " << name;
    // ADD_FAILURE does not stop the test, and a reference must be returned, so the caller goes on
    // with a placeholder object.
    return engine::SceneObject::Create("missing " + name);
  }
  return *object;
}

std::string AppFixture::TextOf(const std::string& name) {
  auto* text = Obj(name).GetComponent<engine::Text>();
  return text ? text->text() : "<no text>";
}

std::string AppFixture::PlayingClip() const {
  auto* controller = UXUI::VideoPlayerTest::controller.get();
  return controller && controller->_videoClip ? controller->_videoClip->resourcePath() : "";
}

bool AppFixture::WaitUntilPlaying() {
  return RunUntil([] { return UXManager::VideoPlayerManager::Instance()->IsPlaying(); }, 0.0);
}

}  // namespace testing_support
