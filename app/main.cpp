// The app's entry point: command line, logging, configuration, data folder and resources,
// then the engine's main loop.

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/PlayMode.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/data/Config.h"
#include "engine/data/PlayerPrefs.h"
#include "engine/data/Resources.h"
#include "engine/media/MediaLoaders.h"
#include "services/ServiceConfigKeys.h"
#include "video/VideoTemplates.h"

namespace {

constexpr const char* kAppFolder = "tovikmoor";
constexpr const char* kFirstScene = "EmptyScene";

struct Options {
  bool headless = false;
  std::string logFile;
  std::string configFile;
  std::string dataDir;
  std::string resourcesDir;
  std::string playPath;
  bool exitAtEnd = false;
};

// $XDG_<name>_HOME, or ~/<fallback> when it is unset or not absolute.
std::filesystem::path XdgHome(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && *value && std::filesystem::path(value).is_absolute()) {
    return value;
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / fallback;
}

// Parses the command line; returns an exit code when the app should stop now.
std::optional<int> Parse(int argc, char** argv, Options& options) {
  CLI::App cli{"Tovikmoor: the season's episodes for young children, with a player made for small hands."};
  cli.add_flag("--headless", options.headless, "Run without a window (automation and tests)");
  cli.add_option("--log", options.logFile, "Also write every log line to FILE")->type_name("FILE");
  cli.add_option("--config", options.configFile, "Read configuration from FILE (JSON)")->type_name("FILE");
  cli.add_option("--data-dir", options.dataDir, "Folder for stored preferences")->type_name("DIR");
  cli.add_option("--resources", options.resourcesDir, "Folder of packaged resources")->type_name("DIR");
  cli.add_option("--play", options.playPath, "Play one video, .mpu file or image (a path or URL) and nothing else")
      ->type_name("PATH");
  cli.add_flag("--exit-at-end", options.exitAtEnd, "With --play: quit when the video ends");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    cli.exit(e);
    return 2;
  }
  return std::nullopt;
}

bool LoadConfigFile(const Options& options);

// Defines every key, loads the configuration file and checks the values.
bool LoadConfig(const Options& options) {
  auto& config = engine::Config::Global();
  Nevo::DefineServiceConfigKeys(config);
  if (!LoadConfigFile(options)) {
    return false;
  }
  auto valid = Nevo::ValidateServiceConfig(config);
  if (!valid) {
    engine::Log::Error(valid.error());
    return false;
  }
  return true;
}

// The configuration file given, or the user's one when it exists.
bool LoadConfigFile(const Options& options) {
  std::filesystem::path file = options.configFile;
  if (file.empty()) {
    file = XdgHome("XDG_CONFIG_HOME", ".config") / kAppFolder / "config.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
      return true;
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

void OpenData(const Options& options) {
  std::filesystem::path dataDir = options.dataDir.empty() ? XdgHome("XDG_DATA_HOME", ".local/share") / kAppFolder
                                                          : std::filesystem::path(options.dataDir);
  engine::PlayerPrefs::Open(dataDir / "prefs.json");
}

void SetResources(const Options& options) {
  std::filesystem::path root = options.resourcesDir.empty() ? engine::Resources::DefaultRoot()
                                                            : std::filesystem::path(options.resourcesDir);
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    engine::Log::Warning("resources: no folder at " + root.string());
  }
  engine::Resources::SetRoot(root);
}

int RunEngine() {
  engine::Runtime runtime;
  runtime.Scenes().Register(kFirstScene, [&runtime](engine::Scene&) {
    engine::Log::Info("the engine started on an empty first scene; there are no screens yet");
    runtime.Quit(0);
  });
  runtime.Scenes().LoadScene(kFirstScene);
  return runtime.Run();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (auto code = Parse(argc, argv, options)) {
    return *code;
  }
  if (!options.logFile.empty() && !engine::Log::SetFile(options.logFile)) {
    return 2;
  }
  if (!LoadConfig(options)) {
    return 2;
  }
  OpenData(options);
  SetResources(options);
  engine::RegisterMediaLoaders();
  UXManager::RegisterVideoTemplates();
  int code = 0;
  if (!options.playPath.empty()) {
    code = app::RunPlayMode({.path = options.playPath, .headless = options.headless, .exitAtEnd = options.exitAtEnd});
  } else {
    code = RunEngine();
  }
  engine::PlayerPrefs::Close();
  engine::Log::Flush();
  return code;
}
