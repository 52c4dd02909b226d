// The automation script format: what each good line becomes, and the message and line number of
// each bad one.

#include <gtest/gtest.h>

#include <fstream>

#include "app/core/ScriptParser.h"
#include "support/TempDir.h"

namespace {

using app::ScriptCommand;
using app::ScriptParser;
using Kind = ScriptCommand::Kind;
using engine::KeyCode;

// One script line and the command it must become. The table leaves out the line number, which the
// test fills in.
struct GoodLine {
  const char* line;
  ScriptCommand expected;
};

// Parses each line as a script of its own and compares the whole command, so a field set by
// mistake fails the case just as a wrong value does.
TEST(ScriptParser, GoodLines) {
  // Fields that a row does not name keep their defaults. For waitfor, a last unquoted word that
  // reads as a number is the time limit: "waitfor episode 13" waits 13 seconds for "episode".
  // Quotes keep the number in the text, and a lone "42" stays text because something must be left
  // to wait for. Without a limit it is 30 seconds. Empty brackets after a click give an empty
  // argument, which is not the same as no brackets.
  const GoodLine cases[] = {
      {"wait 1.5", {.kind = Kind::Wait, .seconds = 1.5}},
      {"wait 0", {.kind = Kind::Wait, .seconds = 0}},
      {"frames 12   # a comment after the command", {.kind = Kind::Frames, .frames = 12}},
      {"waitfor Video Is Over", {.kind = Kind::WaitFor, .seconds = 30, .text = "Video Is Over"}},
      {"waitfor BaseContentsUI Awake!!!! 60",
       {.kind = Kind::WaitFor, .seconds = 60, .text = "BaseContentsUI Awake!!!!"}},
      {"waitfor episode 13", {.kind = Kind::WaitFor, .seconds = 13, .text = "episode"}},
      {"waitfor \"episode 13\"", {.kind = Kind::WaitFor, .seconds = 30, .text = "episode 13"}},
      {"waitfor \"episode 13\" 5", {.kind = Kind::WaitFor, .seconds = 5, .text = "episode 13"}},
      {"waitfor \"say \\\"hi\\\" # not a comment\"",
       {.kind = Kind::WaitFor, .seconds = 30, .text = "say \"hi\" # not a comment"}},
      {"waitfor 42", {.kind = Kind::WaitFor, .seconds = 30, .text = "42"}},
      {"\twaitfor  two  spaces  kept\t", {.kind = Kind::WaitFor, .seconds = 30, .text = "two  spaces  kept"}},
      {"click BaseContentsUI.OnNextButton", {.kind = Kind::Click, .text = "BaseContentsUI.OnNextButton"}},
      {"click ModifyScreenRate.OnListClick(5)",
       {.kind = Kind::Click, .text = "ModifyScreenRate.OnListClick", .argument = "5"}},
      {"click UXUI.ModifyScreenRate.OnListClick()",
       {.kind = Kind::Click, .text = "UXUI.ModifyScreenRate.OnListClick", .argument = ""}},
      {"click A.B(two words)", {.kind = Kind::Click, .text = "A.B", .argument = "two words"}},
      {"tap VideoPlayerBackground", {.kind = Kind::Tap, .text = "VideoPlayerBackground"}},
      {"tap UXUI.VideoPlayerBackground 0 1",
       {.kind = Kind::Tap, .text = "UXUI.VideoPlayerBackground", .fraction = {0, 1}}},
      {"press UIVideoPlayerScroll 0.5", {.kind = Kind::Press, .text = "UIVideoPlayerScroll", .fraction = {0.5f, 0.5f}}},
      {"drag UIVideoPlayerScroll 1.25", {.kind = Kind::Drag, .text = "UIVideoPlayerScroll", .fraction = {1.25f, 0.5f}}},
      {"release UIVideoPlayerScroll -0.5",
       {.kind = Kind::Release, .text = "UIVideoPlayerScroll", .fraction = {-0.5f, 0.5f}}},
      {"wheel ListDesktopInput 0 -1", {.kind = Kind::Wheel, .text = "ListDesktopInput", .scroll = {0, -1}}},
      {"wheel A 0.5 -0.25", {.kind = Kind::Wheel, .text = "A", .scroll = {0.5f, -0.25f}}},
      {"click ParentGate.OnGateKey(%1)", {.kind = Kind::Click, .text = "ParentGate.OnGateKey", .argument = "%1"}},
      {"key Escape", {.kind = Kind::Key, .key = KeyCode::Escape}},
      {"key back", {.kind = Kind::Key, .key = KeyCode::Escape}},
      {"key LEFT", {.kind = Kind::Key, .key = KeyCode::LeftArrow}},
      {"key f", {.kind = Kind::Key, .key = KeyCode::F}},
      {"key space 0.5", {.kind = Kind::Key, .seconds = 0.5, .key = KeyCode::Space}},
      {"key End", {.kind = Kind::Key, .key = KeyCode::End}},
      {"key media_playpause", {.kind = Kind::Key, .key = KeyCode::MediaPlayPause}},
      {"hold BaseContentsUI.OnLock 2.2", {.kind = Kind::Hold, .seconds = 2.2, .text = "BaseContentsUI.OnLock"}},
      {"hold A.B(x y) 1", {.kind = Kind::Hold, .seconds = 1, .text = "A.B", .argument = "x y"}},
      {"screenshot shots/list.png", {.kind = Kind::Screenshot, .text = "shots/list.png"}},
      {"screenshot \"my shot #1.png\"", {.kind = Kind::Screenshot, .text = "my shot #1.png"}},
      {"counters", {.kind = Kind::Counters}},
      {"quit", {.kind = Kind::Quit}},
  };
  for (const GoodLine& c : cases) {
    auto script = ScriptParser::Parse(c.line);
    ASSERT_TRUE(script) << c.line << ": " << script.error();
    // Checked before front() is used, which needs at least one command.
    ASSERT_EQ(script.value().size(), 1u) << c.line;
    // The table is const, so the number goes into a copy; it is 1 because each script here has a
    // single line.
    ScriptCommand expected = c.expected;
    expected.line = 1;
    EXPECT_EQ(script.value().front(), expected) << c.line;
  }
}

// Compares each message in full, so any change of wording in the parser has to be made here as
// well. The usual form is the line number, the command, the fault and the usage; an unknown
// command and an unclosed quote have no usage to show.
TEST(ScriptParser, BadLinesNameTheirLineAndTheFault) {
  // Command words are case-sensitive, so "Wait" is unknown, although key names are not: "key LEFT"
  // parses in the test above. In "waitfor ready 0" the 0 reads as a number, so it is taken as the
  // limit and refused instead of joining the text. A press must start inside the rectangle, from 0
  // to 1, while drag refuses only what is not a number. Columns count from 1: in the unclosed case
  // the quote follows seven letters and a space, which makes it column 9.
  const std::pair<const char*, const char*> cases[] = {
      {"jump 3", "script line 1: unknown command \"jump\""},
      {"Wait 1", "script line 1: unknown command \"Wait\""},
      {"\"quit\"", "script line 1: unknown command \"quit\""},
      {"wait", "script line 1: wait: too few arguments; usage: wait SECONDS"},
      {"wait 1 2", "script line 1: wait: too many arguments; usage: wait SECONDS"},
      {"wait soon", "script line 1: wait: \"soon\" is not a number of seconds from 0 to 86400; usage: wait SECONDS"},
      {"wait -1", "script line 1: wait: \"-1\" is not a number of seconds from 0 to 86400; usage: wait SECONDS"},
      {"wait nan", "script line 1: wait: \"nan\" is not a number of seconds from 0 to 86400; usage: wait SECONDS"},
      {"frames 2.5",
       "script line 1: frames: \"2.5\" is not a whole number of frames from 0 to 10000000; usage: frames N"},
      {"waitfor", "script line 1: waitfor: the text to wait for is missing; usage: waitfor TEXT [SECONDS]"},
      {"waitfor \"\"", "script line 1: waitfor: the text to wait for is empty; usage: waitfor TEXT [SECONDS]"},
      {"waitfor ready 0",
       "script line 1: waitfor: the time limit \"0\" is not a number of seconds above 0; usage: waitfor TEXT "
       "[SECONDS]"},
      {"waitfor \"ready\" soon",
       "script line 1: waitfor: the time limit \"soon\" is not a number of seconds above 0; usage: waitfor TEXT "
       "[SECONDS]"},
      {"waitfor \"a\" 1 2",
       "script line 1: waitfor: only SECONDS may follow the quoted text; usage: waitfor TEXT [SECONDS]"},
      {"waitfor \"open", "script line 1: the quote that opens at column 9 is not closed"},
      {"click", "script line 1: click: the handler is missing; usage: click Type.Handler or click Type.Handler(ARG)"},
      {"click OnNextButton",
       "script line 1: click: \"OnNextButton\" is not a handler name of the form Type.Handler; usage: click "
       "Type.Handler or click Type.Handler(ARG)"},
      {"click A.1b",
       "script line 1: click: \"A.1b\" is not a handler name of the form Type.Handler; usage: click Type.Handler or "
       "click Type.Handler(ARG)"},
      {"click A.B(5",
       "script line 1: click: the argument of \"A.B(5\" is not closed with ')'; usage: click Type.Handler or click "
       "Type.Handler(ARG)"},
      {"tap", "script line 1: tap: the component type is missing; usage: tap Type [FX FY]"},
      {"tap Pad 0.5", "script line 1: tap: give both FX and FY, or neither; usage: tap Type [FX FY]"},
      {"tap Pad 0.5 1.5", "script line 1: tap: \"1.5\" is not a fraction from 0 to 1; usage: tap Type [FX FY]"},
      {"tap Pad- 0 0", "script line 1: tap: \"Pad-\" is not a component type name; usage: tap Type [FX FY]"},
      {"press Bar", "script line 1: press: too few arguments; usage: press Type FX"},
      {"press Bar 2", "script line 1: press: \"2\" is not a fraction from 0 to 1; usage: press Type FX"},
      {"drag Bar far", "script line 1: drag: \"far\" is not a fraction; usage: drag Type FX"},
      {"key tab", "script line 1: key: unknown key \"tab\"; usage: key NAME [SECONDS]"},
      {"key space soon", "script line 1: key: \"soon\" is not a number of seconds from 0 to 86400; usage: key NAME [SECONDS]"},
      {"hold A.B", "script line 1: hold: the seconds to hold are missing; usage: hold Type.Handler[(ARG)] SECONDS"},
      {"wheel List 1", "script line 1: wheel: too few arguments; usage: wheel Type DX DY"},
      {"wheel List 0 200",
       "script line 1: wheel: \"200\" is not a number of notches from -100 to 100; usage: wheel Type DX DY"},
      {"screenshot", "script line 1: screenshot: too few arguments; usage: screenshot FILE"},
      {"screenshot a.png b.png", "script line 1: screenshot: too many arguments; usage: screenshot FILE"},
      {"quit now", "script line 1: quit: too many arguments; usage: quit"},
  };
  for (const auto& [line, message] : cases) {
    auto script = ScriptParser::Parse(line);
    ASSERT_FALSE(script) << line;
    EXPECT_EQ(script.error(), message);
  }
}

// Checks that comments and blank lines give no command but still count, so that a message points
// at the line an editor shows.
TEST(ScriptParser, ParsesTheWholeFileAndCountsEveryLine) {
  // The text opens with a UTF-8 byte order mark, mixes both kinds of line ending and has no
  // newline after the last command; none of these may end up in a command or upset the count.
  auto script = ScriptParser::Parse(
      "\xEF\xBB\xBF# start\r\n"
      "\n"
      "   # indented comment\n"
      "frames 2\r\n"
      "key space\n"
      "quit");
  ASSERT_TRUE(script) << script.error();
  ASSERT_EQ(script.value().size(), 3u);
  EXPECT_EQ(script.value()[0].line, 4);
  EXPECT_EQ(script.value()[1].line, 5);
  EXPECT_EQ(script.value()[2].line, 6);

  auto bad = ScriptParser::Parse("frames 2\n# fine\n\nclick Nope\nquit\njump");
  ASSERT_FALSE(bad);
  // rfind with position 0 looks only at the start of the message, so this is a test of its prefix.
  EXPECT_EQ(bad.error().rfind("script line 4: click:", 0), 0u) << "the first bad line fails the file: " << bad.error();

  // A script without commands is valid and gives an empty list, not an error.
  EXPECT_TRUE(ScriptParser::Parse("").value().empty());
  EXPECT_TRUE(ScriptParser::Parse("# only a comment\n\n").value().empty());
}

// Covers loading from disk: a good file, a missing one and a folder given in place of a file.
TEST(ScriptParser, LoadsAFileAndNamesOneThatCannotBeRead) {
  testing_support::TempDir dir;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Load reads it.
  std::ofstream(dir / "run.txt") << "wait 1\nquit\n";
  auto script = ScriptParser::Load(dir / "run.txt");
  ASSERT_TRUE(script) << script.error();
  EXPECT_EQ(script.value().size(), 2u);

  auto missing = ScriptParser::Load(dir / "missing.txt");
  ASSERT_FALSE(missing);
  // The message must hold the full path and the system's reason, so a mistyped path can be seen at
  // once.
  EXPECT_EQ(missing.error(),
            "script " + (dir / "missing.txt").string() + ": cannot be read (No such file or directory)");
  auto folder = ScriptParser::Load(dir.path());
  ASSERT_FALSE(folder);
  // Only the fixed part is checked for a folder; the path and the reason are left open here.
  EXPECT_NE(folder.error().find("cannot be read"), std::string::npos);
}

}  // namespace
