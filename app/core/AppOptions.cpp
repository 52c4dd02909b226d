/*
 * Binds command-line options to fields of AppOptions and lets CLI11 fill them in one pass over the
 * arguments. The text checks run as validators inside that pass, so a bad value surfaces as a
 * parse error carrying the validator's message. The window size takes a detour: it arrives as
 * text, and Parse converts it after the pass with the same ParseWindowSize the validator used, so
 * the two cannot disagree. Each early stop sets exitCode; when it is unset, the options are ready
 * to use.
 */
#include "app/core/AppOptions.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

#include "app/core/BuildVersion.h"

namespace app {

namespace {

constexpr const char* kDescription =
    "Tovikmoor: the season's episodes for young children, with a player made for small hands.";

// A whole decimal number of at most 5 digits (no sign, no spaces); nullopt otherwise.
std::optional<int> Decimal(std::string_view text) {
  // Five digits reach 99999 at most, which fits an int, so the conversion below cannot overflow.
  // Leading zeros count towards the five: "000720" is refused, though its value is small.
  if (text.empty() || text.size() > 5) {
    return std::nullopt;
  }
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit without reporting an error: "12a"
  // gives 12 with `end` at the 'a', so only the comparison with the text's end refuses it. For an
  // int it also accepts a leading minus, hence the test for '-'.
  if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' || text.front() == '+') {
    return std::nullopt;
  }
  return value;
}

// The names of the help's two groups: what a person starts the app with, then the rest.
constexpr const char* kEverydayGroup = "Options";
constexpr const char* kAutomationGroup = "For automation and tests";

constexpr const char* kKeysFooter =
    "Keys (with the lock on, only Esc):\n"
    "  Space           play or pause\n"
    "  Left, Right     seek 10 seconds back or forward\n"
    "  Home, End       to the start or the end of the episode\n"
    "  media keys      play or pause, the previous or the next episode\n"
    "  F               switch between the windowed and the full-screen player\n"
    "  Esc             back to the episode list; on the list, ask whether to quit\n"
    "\n"
    "Exit codes: 0 normal end, 1 --play could not play its contents, 2 bad arguments or\n"
    "configuration. Configuration keys and the automation script format: README.md and\n"
    "app/AUTOMATION.md.";

// A check of one option's text. The validator's name is left empty: CLI11 would print it after
// the value's name in the help ("WxH:WIDTHxHEIGHT").
CLI::Validator Check(std::function<std::string(std::string&)> check) { return CLI::Validator(std::move(check), "", ""); }

CLI::Validator SizeValidator() {
  // CLI11 takes an empty string from a check as acceptance and any other text as the reason for
  // refusal. The parsed size is dropped here; Parse computes it again.
  return Check([](std::string& text) -> std::string {
    auto size = AppOptions::ParseWindowSize(text);
    return size ? std::string() : size.error();
  });
}

CLI::Validator FpsValidator() {
  return Check([](std::string& text) -> std::string {
    std::optional<int> fps = Decimal(text);
    // Both limits are allowed. A fraction such as "29.97" never gets this far, since Decimal
    // refuses the point.
    if (fps && *fps >= AppOptions::kMinFps && *fps <= AppOptions::kMaxFps) {
      return {};
    }
    return "expected a whole number of frames per second from " + std::to_string(AppOptions::kMinFps) + " to " +
           std::to_string(AppOptions::kMaxFps) + ", not \"" + text + "\"";
  });
}

CLI::Validator FrameTimesValidator() {
  return Check([](std::string& text) -> std::string {
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    // `end` must reach the end of the text, so "5s" is refused although strtod reads a 5 from it.
    // The range also handles the special values strtod accepts: "nan" fails both comparisons and
    // "inf" is above 3600.
    if (!text.empty() && end == text.c_str() + text.size() && seconds >= 0.1 && seconds <= 3600.0) {
      return {};
    }
    return "expected seconds from 0.1 to 3600, not \"" + text + "\"";
  });
}

// The help without CLI11's notes on each option ("Excludes: --play", type hints): an option
// shows its name and the name of its value, then its description.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(24); }
  // A flag has type size 0, so nothing follows its name; an option with a value gets a space and
  // its type_name, as in "--size WxH".
  std::string make_option_opts(const CLI::Option* option) const override {
    return option->get_type_size() != 0 && !option->get_type_name().empty() ? " " + option->get_type_name()
                                                                             : std::string();
  }
};

// CLI11 keeps references to the variables bound here and writes to them while parsing, so
// `options` and `size` must stay alive and in place until the parse is over.
void AddOptions(CLI::App& cli, AppOptions& options, std::string& size) {
  cli.add_flag("--fullscreen", options.fullscreen, "Start in full screen")->group(kEverydayGroup);
  cli.add_option("--size", size, "Window size in screen units, e.g. 1280x720 (headless: pixels)")
      ->type_name("WxH")
      ->check(SizeValidator())
      ->group(kEverydayGroup);
  // The pointer is kept for the excludes() calls below. An exclusion looks at whether both options
  // were given, not at their values: --play together with --fps 30 is refused even though 30 is
  // the default.
  auto* play = cli.add_option("--play", options.playPath,
                              "Play one video, .mpu file or image (a path or URL) and nothing else")
                   ->type_name("PATH")
                   ->group(kEverydayGroup);
  cli.add_flag("--exit-at-end", options.exitAtEnd, "With --play: quit when the video ends")->group(kEverydayGroup);
  cli.add_option("--config", options.configFile, "Read configuration from FILE (JSON)")
      ->type_name("FILE")
      ->group(kEverydayGroup);
  cli.add_flag("--verbose", options.verbose, "Show every log line on the terminal, not only warnings and errors")
      ->group(kEverydayGroup);
  cli.add_flag("--version", options.version, "Print the version and exit")->group(kEverydayGroup);

  cli.add_flag("--headless", options.headless, "Run without a window")->group(kAutomationGroup);
  cli.add_option("--log", options.logFile, "Also write every log line to FILE")
      ->type_name("FILE")
      ->group(kAutomationGroup);
  cli.add_option("--data-dir", options.dataDir, "Folder for stored preferences")
      ->type_name("DIR")
      ->group(kAutomationGroup);
  cli.add_option("--resources", options.resourcesDir, "Folder of packaged resources")
      ->type_name("DIR")
      ->group(kAutomationGroup);
  cli.add_flag("--lockstep", options.lockstep,
               "Manual clock: every frame advances 1/fps seconds, as fast as the machine allows")
      ->excludes(play)
      ->group(kAutomationGroup);
  cli.add_option("--fps", options.fps, "Frames per second (default 30)")
      ->type_name("N")
      ->check(FpsValidator())
      ->excludes(play)
      ->group(kAutomationGroup);
  cli.add_option("--frame-times", options.frameTimes,
                 "Every SECONDS, log the main loop's frame times (frames, p50, p99, max)")
      ->type_name("SECONDS")
      ->check(FrameTimesValidator())
      ->group(kAutomationGroup);
  cli.add_option("--script", options.scriptFile, "Run the automation script FILE (format: app/AUTOMATION.md)")
      ->type_name("FILE")
      ->excludes(play)
      ->group(kAutomationGroup);
  // --fullscreen cannot go with --play either; the exclusion is set here, once both exist.
  cli.get_option("--fullscreen")->excludes(play);
}

}  // namespace

engine::Result<WindowSize> AppOptions::ParseWindowSize(std::string_view text) {
  // The first x splits the text: "1280x720" has it at index 4, giving "1280" and "720". A second
  // one stays in the height, so "1280x720x2" fails on "720x2"; "x720" fails on its empty width.
  // Without an x both sides become nullopt.
  size_t x = text.find_first_of("xX");
  std::optional<int> width = x == std::string_view::npos ? std::nullopt : Decimal(text.substr(0, x));
  std::optional<int> height = x == std::string_view::npos ? std::nullopt : Decimal(text.substr(x + 1));
  if (!width || !height) {
    return engine::Failure{"expected WIDTHxHEIGHT in whole screen units, e.g. 1280x720, not \"" + std::string(text) +
                           "\""};
  }
  // Reached only with two whole numbers, so the message can speak of the range instead of the
  // form: "100x720" is well formed but too narrow.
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
  cli.formatter(std::make_shared<HelpFormatter>());
  // Replaces the help flag CLI11 adds by itself, so that this one carries the group the other
  // everyday options have.
  cli.set_help_flag("-h,--help", "Print this help and exit")->group(kEverydayGroup);
  cli.footer(kKeysFooter);
  AddOptions(cli, parsed.options, size);
  // CLI11 skips the first entry as the program's name, so one is put in front of the arguments.
  // The pointers refer to the strings in `args`, which must not change before parse() returns.
  std::vector<const char*> argv{"tovikmoor"};
  for (const std::string& arg : args) {
    argv.push_back(arg.c_str());
  }
  // CallForHelp derives from ParseError, so its handler has to come first; in the other order
  // --help would end with exit code 2.
  try {
    cli.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp& e) {
    parsed.exitCode = cli.exit(e, out, err);
    return parsed;
  } catch (const CLI::ParseError& e) {
    // exit() is called for the message it writes. The code it returns differs by kind of error and
    // is dropped, so that every parse error gives 2.
    cli.exit(e, out, err);
    parsed.exitCode = 2;
    return parsed;
  }
  // Looked at only after a successful parse, so a bad argument next to --version still ends with
  // 2.
  if (parsed.options.version) {
    out << VersionText() << std::endl;
    parsed.exitCode = 0;
    return parsed;
  }
  // Empty when --size was not given; the default of 1280x720 then stays.
  if (!size.empty()) {
    parsed.options.size = ParseWindowSize(size).value();  // the validator has checked it
  }
  return parsed;
}

std::string AppOptions::VersionText() {
  std::string text = "tovikmoor " + std::string(ProjectVersion());
  if (!GitDescription().empty()) {
    text += " (git " + std::string(GitDescription()) + ")";
  }
  return text;
}

AppOptions::Parsed AppOptions::Parse(int argc, char** argv) {
  // Skips the program's name. With argc 0 there is none to skip, and the range is empty.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return Parse(args, std::cout, std::cerr);
}

}  // namespace app
