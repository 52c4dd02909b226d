// The app's entry point: command line, logging, configuration, data folder and resources,
// then the engine's main loop in a window (or headless), or the --play mode.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/PlayMode.h"
#include "app/ProcessSetup.h"
#include "app/QuitSignals.h"
#include "app/core/AppOptions.h"
#include "app/core/DesktopKeys.h"
#include "app/core/QuietConsole.h"
#include "app/core/ScriptParser.h"
#include "app/core/ScriptRunner.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Config.h"
#include "engine/data/EngineConfigKeys.h"
#include "engine/data/PlayerPrefs.h"
#include "engine/data/Resources.h"
#include "engine/platform/UserFolders.h"
#include "engine/ads/MobileAds.h"
#include "engine/media/MediaLoaders.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Graphics.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIRenderer.h"
#include "screens/scenes/LogoScene.h"
#include "screens/scenes/SceneRegistry.h"
#include "services/AdsConfigKeys.h"
#include "services/ServiceConfigKeys.h"
#include "video/MpuExtraction.h"
#include "video/VideoTemplates.h"

namespace {

using app::AppOptions;

constexpr const char* kAppFolder = "tovikmoor";
const engine::Color kClearColor = engine::Color::Black();  // the letterbox bars
// The window's icon, the packaged app icon (also in the icon theme as "tovikmoor").
constexpr const char* kWindowIcon = "icons/tovikmoor-256.png";

bool LoadConfigFile(const AppOptions& options);

// The app's folder under $XDG_<name>_HOME (see engine/platform/UserFolders.h); none after logging why.
std::optional<std::filesystem::path> AppFolder(const char* variable, const char* fallback) {
  auto home = engine::XdgHome(variable, fallback);
  if (!home) {
    engine::Log::Error(home.error());
    return std::nullopt;
  }
  return home.value() / kAppFolder;
}

// Defines every key, loads the configuration file and checks the values.
bool LoadConfig(const AppOptions& options) {
  auto& config = engine::Config::Global();
  Nevo::DefineServiceConfigKeys(config);
  UXUI::DefineAdsConfigKeys(config);
  UXManager::DefineVideoConfigKeys(config);
  if (!LoadConfigFile(options)) {
    return false;
  }
  for (auto valid : {engine::ValidateEngineConfig(config), Nevo::ValidateServiceConfig(config),
                     UXUI::ValidateAdsConfig(config)}) {
    if (!valid) {
      engine::Log::Error(valid.error());
      return false;
    }
  }
  return true;
}

// The configuration file given, or the user's one when it exists.
bool LoadConfigFile(const AppOptions& options) {
  std::filesystem::path file = options.configFile;
  if (file.empty()) {
    std::optional<std::filesystem::path> folder = AppFolder("XDG_CONFIG_HOME", ".config");
    std::error_code ec;
    if (!folder || !std::filesystem::exists(file = *folder / "config.json", ec)) {
      return folder.has_value();  // without a file of the user's, the defaults hold
    }
  }
  auto loaded = engine::Config::Global().LoadFile(file);
  if (!loaded) {
    engine::Log::Error(loaded.error());
    return false;
  }
  engine::Log::Info("config: " + file.string());
  return true;
}

// The script of --script, parsed whole before anything runs; false after logging why.
bool LoadScript(const AppOptions& options, std::optional<app::Script>& script) {
  if (options.scriptFile.empty()) {
    return true;
  }
  auto loaded = app::ScriptParser::Load(options.scriptFile);
  if (!loaded) {
    engine::Log::Error(loaded.error());
    return false;
  }
  engine::Log::Info("script: " + options.scriptFile + ", " + std::to_string(loaded.value().size()) + " commands");
  script = std::move(loaded).value();
  return true;
}

// The data folder (made private when the app makes it) and the preferences in it; false after
// logging why when there is no folder to use.
bool OpenData(const AppOptions& options) {
  std::optional<std::filesystem::path> dataDir = options.dataDir.empty()
                                                    ? AppFolder("XDG_DATA_HOME", ".local/share")
                                                    : std::optional<std::filesystem::path>(options.dataDir);
  if (!dataDir) {
    return false;
  }
  if (auto made = engine::CreatePrivateFolders(*dataDir); !made) {
    engine::Log::Warning("preferences: " + made.error());  // the store then lives in memory
  }
  engine::PlayerPrefs::Open(*dataDir / "prefs.json");
  return true;
}

void SetResources(const AppOptions& options) {
  std::filesystem::path root =
      options.resourcesDir.empty() ? engine::Resources::DefaultRoot() : std::filesystem::path(options.resourcesDir);
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    engine::Log::Warning("resources: no folder at " + root.string());
  }
  engine::Resources::SetRoot(root);
}

std::unique_ptr<engine::Graphics> MakeGraphics(const AppOptions& options) {
  engine::Graphics::Options window;
  window.width = options.size.width;
  window.height = options.size.height;
  window.fullscreen = options.fullscreen;
  window.backend = options.headless ? engine::GraphicsBackend::Headless : engine::GraphicsBackend::Auto;
  window.icon = engine::Resources::Root() / kWindowIcon;
  return engine::Graphics::Create(window);
}

// Space, the arrows and F press the player's buttons, in every scene.
void AddDesktopKeys() {
  engine::SceneObject& keys = engine::SceneObject::Create("DesktopKeys");
  keys.AddComponent<app::DesktopKeys>();
  keys.SetKeepAcrossScenes();
}

// Lockstep makes the engine's clock manual: every frame advances 1 / fps seconds, as fast as the
// machine allows. Videos follow that clock without sound and wait for their decoder, so a run
// repeats exactly (engine/media/VideoPlayer.h). Network and file work keep their own pace.
engine::Runtime::Options RuntimeOptions(const AppOptions& options) {
  return {.manualClock = options.lockstep, .targetFps = double(options.fps)};
}

// Opening a video, probing it and decoding its first frame take real time on worker threads;
// in lockstep the clock waits for them, so that "frames 2" after a choice sees the picture on a
// fast and a slow machine alike. A source that never opens holds it this long at most.
constexpr auto kPrepareHoldLimit = std::chrono::seconds(10);  // real time

void HoldClockWhileVideosPrepare(engine::Runtime& runtime) {
  runtime.SetClockHold([] { return engine::VideoPlayer::AnyPacedPlayerPreparing(); }, "a video to prepare",
                       kPrepareHoldLimit);
}

int RunEngine(const AppOptions& options, std::optional<app::Script> script) {
  // Made first, so that a script's waitfor sees every log line from the start.
  std::unique_ptr<app::ScriptRunner> runner;
  if (script) {
    runner = std::make_unique<app::ScriptRunner>(std::move(*script), app::ScriptRunner::Options{.clear = kClearColor});
  }
  engine::Runtime runtime(RuntimeOptions(options));
  runtime.SetFrameTimeReport(options.frameTimes);
  app::QuitSignals quitSignals(runtime);
  // In lockstep a video is paced by the manual clock, not the sound card, so runs repeat.
  engine::VideoPlayer::SetPaceByEngineClock(options.lockstep);
  if (options.lockstep) {
    HoldClockWhileVideosPrepare(runtime);
  }
  std::unique_ptr<engine::Graphics> graphics = MakeGraphics(options);
  engine::EventSystem events;
  if (runner) {
    runner->InstallInputStep(runtime, graphics.get(), events);
  } else {
    events.InstallInputStep(runtime, graphics.get());
  }
  engine::UIRenderer::InstallRenderStep(runtime, *graphics, kClearColor);
  AddDesktopKeys();
  UXUI::RegisterScenes(runtime.Scenes());
  engine::Log::Info(std::string("first scene: ") + UXUI::LogoScene::kFirstScene);
  runtime.Scenes().LoadScene(UXUI::LogoScene::kFirstScene);
  return runtime.Run();
}

}  // namespace

int main(int argc, char** argv) {
  app::PrepareProcess();  // before anything is opened or written
  AppOptions::Parsed parsed = AppOptions::Parse(argc, argv);
  if (parsed.exitCode) {
    return *parsed.exitCode;
  }
  const AppOptions& options = parsed.options;
  // A start that goes well prints nothing: the terminal shows what went wrong unless --verbose;
  // --log still gets every line.
  if (!options.verbose) {
    engine::Log::SetConsoleFilter(app::ShownOnQuietConsole);
  }
  if (!options.logFile.empty() && !engine::Log::SetFile(options.logFile)) {
    return 2;
  }
  std::optional<app::Script> script;
  if (!LoadConfig(options) || !LoadScript(options, script) || !OpenData(options)) {
    engine::Log::Flush();
    return 2;
  }
  SetResources(options);
  engine::RegisterMediaLoaders();
  UXManager::RegisterVideoTemplates();
  int code = 0;
  if (!options.playPath.empty()) {
    code = app::RunPlayMode({.path = options.playPath,
                             .headless = options.headless,
                             .exitAtEnd = options.exitAtEnd,
                             .width = options.size.width,
                             .height = options.size.height,
                             .icon = engine::Resources::Root() / kWindowIcon});
  } else {
    code = RunEngine(options, std::move(script));
  }
  engine::MobileAds::Shutdown();
  engine::PlayerPrefs::Close();
  engine::Log::Flush();
  return code;
}
