#include "app/core/AppOptions.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <iostream>

namespace app {

namespace {

constexpr const char* kDescription =
    "Tovikmoor: the season's episodes for young children, with a player made for small hands.";

// A whole decimal number of at most 5 digits (no sign, no spaces); nullopt otherwise.
std::optional<int> Decimal(std::string_view text) {
  if (text.empty() || text.size() > 5) {
    return std::nullopt;
  }
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' || text.front() == '+') {
    return std::nullopt;
  }
  return value;
}

CLI::Validator SizeValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        auto size = AppOptions::ParseWindowSize(text);
        return size ? std::string() : size.error();
      },
      "WIDTHxHEIGHT", "window size");
}

void AddOptions(CLI::App& cli, AppOptions& options, std::string& size) {
  cli.add_flag("--headless", options.headless, "Run without a window (automation and tests)");
  cli.add_option("--log", options.logFile, "Also write every log line to FILE")->type_name("FILE");
  cli.add_option("--config", options.configFile, "Read configuration from FILE (JSON)")->type_name("FILE");
  cli.add_option("--data-dir", options.dataDir, "Folder for stored preferences")->type_name("DIR");
  cli.add_option("--resources", options.resourcesDir, "Folder of packaged resources")->type_name("DIR");
  auto* play =
      cli.add_option("--play", options.playPath, "Play one video, .mpu file or image (a path or URL) and nothing else")
          ->type_name("PATH");
  cli.add_flag("--exit-at-end", options.exitAtEnd, "With --play: quit when the video ends");
  cli.add_option("--size", size, "Window size in screen units (headless: pixels), e.g. 1280x720")
      ->type_name("WxH")
      ->check(SizeValidator());
  cli.add_flag("--fullscreen", options.fullscreen, "Start in full screen")->excludes(play);
  cli.add_flag("--lockstep", options.lockstep,
               "Manual clock: every frame advances 1/fps seconds, as fast as the machine allows")
      ->excludes(play);
  cli.add_option("--fps", options.fps, "Frames per second (default 30)")
      ->type_name("N")
      ->check(CLI::Range(AppOptions::kMinFps, AppOptions::kMaxFps))
      ->excludes(play);
  cli.add_option("--frame-times", options.frameTimes,
                 "Every SECONDS, log the main loop's frame times (frames, p50, p99, max)")
      ->type_name("SECONDS")
      ->check(CLI::Range(0.1, 3600.0));
  cli.add_option("--script", options.scriptFile, "Run the automation script FILE (format: app/AUTOMATION.md)")
      ->type_name("FILE")
      ->excludes(play);
}

}  // namespace

engine::Result<WindowSize> AppOptions::ParseWindowSize(std::string_view text) {
  size_t x = text.find_first_of("xX");
  std::optional<int> width = x == std::string_view::npos ? std::nullopt : Decimal(text.substr(0, x));
  std::optional<int> height = x == std::string_view::npos ? std::nullopt : Decimal(text.substr(x + 1));
  if (!width || !height) {
    return engine::Failure{"expected WIDTHxHEIGHT in whole screen units, e.g. 1280x720, not \"" + std::string(text) +
                           "\""};
  }
  if (*width < kMinWidth || *width > kMaxWidth || *height < kMinHeight || *height > kMaxHeight) {
    return engine::Failure{std::string(text) + " is out of range: the width must be " + std::to_string(kMinWidth) +
                           ".." + std::to_string(kMaxWidth) + " and the height " + std::to_string(kMinHeight) + ".." +
                           std::to_string(kMaxHeight)};
  }
  return WindowSize{*width, *height};
}

AppOptions::Parsed AppOptions::Parse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Parsed parsed;
  std::string size;
  CLI::App cli{kDescription, "tovikmoor"};
  AddOptions(cli, parsed.options, size);
  std::vector<const char*> argv{"tovikmoor"};
  for (const std::string& arg : args) {
    argv.push_back(arg.c_str());
  }
  try {
    cli.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp& e) {
    parsed.exitCode = cli.exit(e, out, err);
    return parsed;
  } catch (const CLI::ParseError& e) {
    cli.exit(e, out, err);
    parsed.exitCode = 2;
    return parsed;
  }
  if (!size.empty()) {
    parsed.options.size = ParseWindowSize(size).value();  // the validator has checked it
  }
  return parsed;
}

AppOptions::Parsed AppOptions::Parse(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return Parse(args, std::cout, std::cerr);
}

}  // namespace app
