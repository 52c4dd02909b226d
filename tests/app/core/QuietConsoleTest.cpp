// What a normal start shows on the terminal: what went wrong, not the notes of a run that goes
// well.

#include "app/core/QuietConsole.h"

#include <gtest/gtest.h>

namespace {

using engine::LogLevel;

// Runs a table of level, text and expected answer through the filter. The level alone does not
// settle a warning: known notes are hidden by their text and other warnings are shown.
TEST(QuietConsole, ShowsWhatWentWrongAndNotTheNotesOfAGoodRun) {
  struct Case {
    LogLevel level;
    const char* text;
    bool shown;
  };
  // The last row fixes the precedence: a text that starts with "uuid : " is hidden as a warning
  // but shown as an error, so a note's wording cannot hide a real failure.
  const Case cases[] = {
      {LogLevel::Info, "first scene: LogoScene_1", false},
      {LogLevel::Info, "event_server and storage_host are not configured: no reports are sent and no featured link is fetched", false},
      {LogLevel::Warning, "android_id : 0123456789abcdef", false},
      {LogLevel::Warning, "uuid : 1717131a55d0ec69f5fdfa7f428fe24b", false},
      {LogLevel::Warning, "featuredURL       :   https://featured.example/watch", false},
      {LogLevel::Warning, "playCount.ret   counted", false},
      {LogLevel::Warning, "resources: no folder at /nowhere", true},
      {LogLevel::Warning, "Logo: the logo clip is missing; going on to LogoScene_2", true},
      {LogLevel::Error, "[#error] request status code: 404, data: ======= response: , error:  =======", true},
      {LogLevel::Error, "uuid : an error that happens to start like a note", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::ShownOnQuietConsole(c.level, c.text), c.shown) << c.text;
  }
}

}  // namespace
