// The app's command line: the new window, clock and script options, and how bad values are
// refused (exit code 2 and a message that names the option).

#include <gtest/gtest.h>

#include <sstream>

#include "app/core/AppOptions.h"

namespace {

using app::AppOptions;
using app::WindowSize;

// Checks ParseWindowSize against three tables: sizes it takes, texts of the wrong shape, and
// well-formed sizes outside the limits. The two refusals are told apart only by a phrase in the
// message. The limits are inclusive: 320x240 and 7680x4320 pass here, while one less or one more
// on either side is refused below.
TEST(AppOptions, WindowSizes) {
  const std::pair<const char*, WindowSize> good[] = {
      {"1280x720", {1280, 720}},
      {"1920X1080", {1920, 1080}},
      {"320x240", {320, 240}},
      {"7680x4320", {7680, 4320}},
  };
  for (const auto& [text, size] : good) {
    auto parsed = AppOptions::ParseWindowSize(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error();
    EXPECT_EQ(parsed.value(), size) << text;
  }
  // Shape is judged before range. 128000x720 has a six-digit width and counts as malformed,
  // whereas 99999x99999 in the next table has five digits a side and gets as far as the range
  // check.
  const char* malformed[] = {"",          "1280",      "1280x",     "x720",       "1280*720", "1280x720x2", " 1280x720",
                             "1280x720 ", "+1280x720", "-1280x720", "1280.5x720", "0x10x10",  "128000x720"};
  for (const char* text : malformed) {
    auto parsed = AppOptions::ParseWindowSize(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_NE(parsed.error().find("expected WIDTHxHEIGHT"), std::string::npos) << text << ": " << parsed.error();
  }
  // Width and height are checked separately: the first four rows each break one limit by one pixel
  // and keep the other side valid.
  const char* outOfRange[] = {"319x240", "320x239", "7681x4320", "7680x4321", "0x0", "99999x99999"};
  for (const char* text : outOfRange) {
    auto parsed = AppOptions::ParseWindowSize(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_NE(parsed.error().find("out of range"), std::string::npos) << text << ": " << parsed.error();
  }
}

// What one parse leaves behind: its result and the text it wrote to each stream, copied out
// because the streams end with Parse().
struct Outcome {
  AppOptions::Parsed parsed;
  std::string out{};
  std::string err{};
};

Outcome Parse(std::vector<std::string> args) {
  std::ostringstream out;
  std::ostringstream err;
  // The streams can be read only after the parser has run, so the result is stored first and both
  // texts are filled in afterwards.
  Outcome outcome{AppOptions::Parse(args, out, err)};
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

TEST(AppOptions, ReadsEveryOption) {
  Outcome o = Parse({"--headless", "--log", "a.log", "--config", "c.json", "--data-dir", "d", "--resources", "r",
                     "--size", "800x600", "--fullscreen", "--lockstep", "--fps", "60", "--script", "s.txt"});
  // Stops here with the parser's own message if the line was refused, before a list of mismatched
  // options hides the cause.
  ASSERT_FALSE(o.parsed.exitCode) << o.err;
  const AppOptions& options = o.parsed.options;
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.logFile, "a.log");
  EXPECT_EQ(options.configFile, "c.json");
  EXPECT_EQ(options.dataDir, "d");
  EXPECT_EQ(options.resourcesDir, "r");
  EXPECT_EQ(options.size, (WindowSize{800, 600}));
  EXPECT_TRUE(options.fullscreen);
  EXPECT_TRUE(options.lockstep);
  EXPECT_EQ(options.fps, 60);
  EXPECT_EQ(options.scriptFile, "s.txt");

  // An empty command line is valid and gives the defaults: 1280x720 at 30 frames per second,
  // without lockstep.
  Outcome defaults = Parse({});
  ASSERT_FALSE(defaults.parsed.exitCode);
  EXPECT_EQ(defaults.parsed.options.size, (WindowSize{1280, 720}));
  EXPECT_EQ(defaults.parsed.options.fps, 30);
  EXPECT_FALSE(defaults.parsed.options.lockstep);

  // Playing a clip goes together with a window size; the next test shows the options that it
  // excludes.
  Outcome play = Parse({"--play", "clip.mp4", "--exit-at-end", "--size", "640x480"});
  ASSERT_FALSE(play.parsed.exitCode) << play.err;
  EXPECT_EQ(play.parsed.options.playPath, "clip.mp4");
  EXPECT_EQ(play.parsed.options.size, (WindowSize{640, 480}));

  // Help counts as success, and its text goes to the output stream, not the error stream.
  Outcome help = Parse({"--help"});
  EXPECT_EQ(help.parsed.exitCode, 0);
  for (const char* option : {"--size", "--fullscreen", "--lockstep", "--fps", "--script", "--play"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

TEST(AppOptions, RefusesBadValuesNamingTheOption) {
  // Each row pairs a command line with the option its message must name. Where --play meets an
  // option it cannot go with, the row expects the name of that other option.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--size", "big"}, "--size"},
      {{"--size", "100x100"}, "--size"},
      {{"--size"}, "--size"},
      {{"--fps", "0"}, "--fps"},
      {{"--fps", "241"}, "--fps"},
      {{"--fps", "fast"}, "--fps"},
      {{"--script"}, "--script"},
      {{"--play", "a.mp4", "--script", "s.txt"}, "--script"},
      {{"--play", "a.mp4", "--lockstep"}, "--lockstep"},
      {{"--play", "a.mp4", "--fullscreen"}, "--fullscreen"},
      {{"--no-such-option"}, "--no-such-option"},
  };
  for (const auto& [args, option] : cases) {
    Outcome o = Parse(args);
    EXPECT_EQ(o.parsed.exitCode, 2) << option;
    EXPECT_NE(o.err.find(option), std::string::npos) << option << ": " << o.err;
  }
}

}  // namespace
