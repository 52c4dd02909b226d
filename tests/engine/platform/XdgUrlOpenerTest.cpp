// The URL opener spawns its launcher with an argument vector and reaps it. The launcher here
// is a real script standing in for xdg-open, which this machine does not have.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/XdgUrlOpener.h"
#include "support/TempDir.h"

using engine::LogCapture;
using engine::LogLevel;
using engine::XdgUrlOpener;

namespace {

class XdgUrlOpenerTest : public ::testing::Test {
 protected:
  // An executable shell script `name` with `body`; returns its path.
  std::string Script(const std::string& name, const std::string& body) {
    auto path = dir / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // True when this process has no child left to reap (no zombie either).
  static bool NoChildrenLeft() {
    int status = 0;
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
  }
  testing_support::TempDir dir;
  LogCapture log;
};

}  // namespace

TEST_F(XdgUrlOpenerTest, PassesTheUrlAsOneArgumentUntouchedByAShell) {
  const std::string record = (dir / "args").string();
  XdgUrlOpener opener(Script("launcher", "printf '%s|' \"$#\" \"$@\" > '" + record + "'"));
  const std::string url = "https://example.com/a b?x=1;touch '" + (dir / "pwned").string() + "'&y=$(id)`id`|cat";

  ASSERT_TRUE(opener.Open(url).ok());
  opener.WaitForChildren();

  EXPECT_EQ(Read("args"), "1|" + url + "|");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  EXPECT_TRUE(NoChildrenLeft());
  EXPECT_TRUE(log.Entries().empty()) << log.Texts().front();
}

TEST_F(XdgUrlOpenerTest, ReapsEveryChildOfManyOpens) {
  XdgUrlOpener opener(Script("quick", "exit 0"));
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(opener.Open("https://example.com/" + std::to_string(i)).ok());
  }
  opener.WaitForChildren();
  EXPECT_TRUE(NoChildrenLeft());
}

TEST_F(XdgUrlOpenerTest, LogsEachFailureNamingTheUrlAndReportsALaterOne) {
  const std::string url = "https://example.com/page";
  struct Case {
    std::string program;
    bool started;
    LogLevel level;
    std::string line;
    int lateFailures;  // calls of the late-failure callback: only a started launcher that failed
  };
  std::string failing = Script("failing", "exit 3");
  std::string killed = Script("killed", "kill -TERM $$");
  std::string missing = (dir / "no-such-launcher").string();
  Case cases[] = {
      {failing, true, LogLevel::Warning, "OpenURL: " + failing + " exited with status 3 for " + url, 1},
      {killed, true, LogLevel::Warning, "OpenURL: " + killed + " was ended by signal 15 for " + url, 1},
      {missing, false, LogLevel::Error,
       "OpenURL could not start " + missing + " for " + url + ": No such file or directory", 0},
      {Script("fine", "exit 0"), true, LogLevel::Info, "", 0},
  };
  for (const auto& c : cases) {
    log.Clear();
    std::atomic<int> late = 0;
    {
      XdgUrlOpener opener(c.program);
      EXPECT_EQ(opener.Open(url, [&late] { ++late; }).ok(), c.started) << c.program;
    }  // the destructor waits for the child
    if (c.line.empty()) {
      EXPECT_TRUE(log.Entries().empty()) << c.program;
    } else {
      EXPECT_EQ(log.Entries(), (std::vector<engine::LogEntry>{{c.level, c.line}}));
    }
    EXPECT_EQ(late.load(), c.lateFailures) << c.program;
  }
  EXPECT_TRUE(NoChildrenLeft());
}

TEST_F(XdgUrlOpenerTest, RefusesAnEmptyUrlWithoutStartingAnything) {
  const std::string record = (dir / "ran").string();
  XdgUrlOpener opener(Script("launcher", "touch '" + record + "'"));
  auto result = opener.Open("");
  opener.WaitForChildren();
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "OpenURL refused an empty URL"));
  EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(XdgUrlOpenerTest, FindsTheLauncherOnPath) {
  // The default program name has no slash and is looked up on PATH, as xdg-open would be.
  XdgUrlOpener opener("true");
  EXPECT_TRUE(opener.Open("https://example.com/").ok());
  opener.WaitForChildren();
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(XdgUrlOpenerTest, ASchemeHasAHandlerWhenTheDesktopNamesOneAndTheAnswerIsKept) {
  const std::string asked = (dir / "asked").string();
  // Stands in for xdg-mime: names a handler for appstream: links only, and counts its runs.
  XdgUrlOpener opener("xdg-open", Script("mime", "echo \"$@\" >> '" + asked +
                                                     "'\n[ \"$3\" = x-scheme-handler/appstream ] && "
                                                     "echo gnome-software.desktop\nexit 0"));
  EXPECT_TRUE(opener.HasSchemeHandler("appstream"));
  EXPECT_TRUE(opener.HasSchemeHandler("appstream"));
  EXPECT_FALSE(opener.HasSchemeHandler("steam"));
  EXPECT_EQ(Read("asked"), "query default x-scheme-handler/appstream\nquery default x-scheme-handler/steam\n");
  EXPECT_TRUE(NoChildrenLeft());
}

TEST_F(XdgUrlOpenerTest, AQueryThatFailsHangsOrIsMissingMeansNoHandler) {
  const std::pair<std::string, std::string> cases[] = {
      {"fails", "echo gnome-software.desktop; exit 3"},
      {"hangs", "echo gnome-software.desktop; exec sleep 30"},
      {"floods", "yes gnome-software.desktop"},
  };
  for (const auto& [name, body] : cases) {
    XdgUrlOpener opener("xdg-open", Script(name, body));
    EXPECT_FALSE(opener.HasSchemeHandler("appstream")) << name;
    EXPECT_TRUE(NoChildrenLeft()) << name;
  }
  XdgUrlOpener missing("xdg-open", (dir / "no-such-program").string());
  EXPECT_FALSE(missing.HasSchemeHandler("appstream"));
}
