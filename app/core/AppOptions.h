#pragma once
// The app's command line. Parse() reads it into AppOptions, or says with which exit code the
// app stops at once: 0 after --help or --version (printed to `out`), 2 for a bad argument (CLI11 writes the message, which names
// the option, to `err`). Main thread only.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace app {

// A window size in screen units (headless: pixels).
struct WindowSize {
  int width = 1280;
  int height = 720;
  bool operator==(const WindowSize&) const = default;
};

struct AppOptions {
  static constexpr int kMinWidth = 320;  // screen units; the list and the player stay usable
  static constexpr int kMinHeight = 240;
  static constexpr int kMaxWidth = 7680;  // an 8K screen
  static constexpr int kMaxHeight = 4320;
  static constexpr int kMinFps = 1;
  static constexpr int kMaxFps = 240;

  bool headless = false;
  std::string logFile;
  std::string configFile;
  std::string dataDir;
  std::string resourcesDir;
  std::string playPath;
  bool exitAtEnd = false;
  WindowSize size;
  bool fullscreen = false;
  bool lockstep = false;  // manual clock: one step of 1 / fps per frame, as fast as possible
  int fps = 30;           // frames per second the main loop aims for (lockstep: per step)
  std::string scriptFile;
  double frameTimes = 0;  // seconds between "frame times: ..." log lines; 0: none
  bool verbose = false;   // the terminal shows every log line, not only warnings and errors
  bool version = false;   // print VersionText() and stop

  // What Parse gives: the options, or the exit code to stop with now.
  struct Parsed;
  static Parsed Parse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
  static Parsed Parse(int argc, char** argv);

  // "tovikmoor <project version>", then " (git <description>)" when the build knows it.
  static std::string VersionText();

  // "WIDTHxHEIGHT" with decimal digits only (e.g. "1280x720"), each side within its range;
  // a failure names what is wrong.
  static engine::Result<WindowSize> ParseWindowSize(std::string_view text);
};

struct AppOptions::Parsed {
  AppOptions options;
  std::optional<int> exitCode;  // set: stop now with this code
};

}  // namespace app
