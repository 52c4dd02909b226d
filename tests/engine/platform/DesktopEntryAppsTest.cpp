// Installed apps over desktop entries in temporary XDG folders: which entries count as
// launchable, which package ids are refused before they reach a path, how Exec lines are split,
// and launching through a real script that records the argument vector it was given.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/DesktopEntry.h"
#include "engine/platform/DesktopEntryApps.h"
#include "support/TempDir.h"

using engine::DesktopEntry;
using engine::DesktopEntryApps;
using engine::LogCapture;
using engine::LogLevel;

namespace {

namespace fs = std::filesystem;

// Builds a private tree of user and system application folders in a temporary directory and points
// DesktopEntryApps at it through an environment callback instead of the real environment. The
// tests write desktop entries there, then ask IsInstalled and Launch about them and read the
// captured log for the reason of a refusal. A launch is observed through a recorder script that
// writes its arguments to the file argv, so a missing argv means the recorder never ran. SplitExec
// is tested on its own at the end, without the fixture.
class DesktopEntryAppsTest : public ::testing::Test {
 protected:
  DesktopEntryAppsTest() {
    fs::create_directories(userApps);
    fs::create_directories(systemApps);
    // The script ends each argument with a NUL byte, so spaces, quotes and empty arguments survive
    // the trip through the file. Run with no arguments it still writes one NUL, because printf
    // applies its format once, and that reads back as one empty argument.
    std::ofstream(recorderPath) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << (dir / "argv").string() << "'\n";
    fs::permissions(recorderPath, fs::perms::owner_all);
  }

  // A desktop entry `<id>.desktop` in `folder` with the lines of its [Desktop Entry] group.
  void Entry(const fs::path& folder, const std::string& id, const std::string& lines) {
    // The parent of the whole path is created, not just the folder, so an id with a slash such as
    // sub/nested can be written too.
    fs::create_directories((folder / id).parent_path());
    std::ofstream(folder / (id + ".desktop")) << "# written by the test\n[Desktop Entry]\n" << lines << "\n";
  }
  // The entry is launchable unless extra says otherwise; extra comes last and still belongs to the
  // [Desktop Entry] group.
  void Launcher(const fs::path& folder, const std::string& id, const std::string& extra = "") {
    Entry(folder, id, "Type=Application\nName=App\nExec=" + recorderPath.string() + "\n" + extra);
  }

  // The arguments the recorder script got, after the app has exited.
  std::vector<std::string> RecordedArguments() {
    // The wait has to come first: until the script has exited, argv may be absent or only partly
    // written.
    apps.WaitForChildren();
    std::ifstream in(dir / "argv", std::ios::binary);
    std::vector<std::string> arguments;
    // The NUL is a terminator here, so the last one adds no extra element, while two in a row give
    // an empty argument.
    for (std::string argument; std::getline(in, argument, '\0');) {
      arguments.push_back(argument);
    }
    return arguments;
  }

  // With WNOHANG, waitpid returns 0 while a child still runs and a pid when it finds a zombie;
  // only -1 with ECHILD means that no child is left. Finding a zombie also reaps it, so a second
  // call could give a different answer.
  static bool NoChildrenLeft() {
    int status = 0;
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
  }

  // Declared first because the paths and the environment below are initialized from it, and
  // members are built in declaration order.
  testing_support::TempDir dir;
  fs::path userApps = dir / "home/applications";
  fs::path systemApps = dir / "system/applications";
  fs::path recorderPath = dir / "recorder";
  std::map<std::string, std::string> environment{{"XDG_DATA_HOME", (dir / "home").string()},
                                                 {"XDG_DATA_DIRS", "relative/ignored:" + (dir / "system").string()}};
  // The lambda reads the map at each call, so a test can change environment after apps is built
  // and the next lookup sees the change.
  DesktopEntryApps apps{[this](const char* name) -> std::optional<std::string> {
    auto found = environment.find(name);
    return found == environment.end() ? std::nullopt : std::optional(found->second);
  }};
  LogCapture log;
};

}  // namespace

TEST_F(DesktopEntryAppsTest, OnlyAVisibleApplicationEntryWithExecIsInstalled) {
  Launcher(userApps, "com.example.app");
  Launcher(userApps, "com.example.hidden", "Hidden=true");
  Launcher(userApps, "com.example.nodisplay", "NoDisplay=true");
  Launcher(userApps, "com.example.shown", "NoDisplay=false\nHidden=false");
  Entry(userApps, "com.example.noexec", "Type=Application\nName=App");
  Entry(userApps, "com.example.emptyexec", "Type=Application\nExec=  ");
  Entry(userApps, "com.example.link", "Type=Link\nURL=https://example.com/\nExec=/bin/true");
  Entry(userApps, "com.example.othergroup", "Name=App");
  // The appended group has both Type and Exec, but they belong to the action. The main group has
  // only a Name, so the entry must stay not installed.
  std::ofstream(userApps / "com.example.othergroup.desktop", std::ios::app)
      << "[Desktop Action New]\nType=Application\nExec=/bin/true\n";
  Entry(userApps, "com.example.broken", "Type=Application\nExec=/bin/true\nthis line is no key");

  const std::pair<const char*, bool> cases[] = {
      {"com.example.app", true},        {"com.example.shown", true},      {"com.example.hidden", false},
      {"com.example.nodisplay", false}, {"com.example.noexec", false},    {"com.example.emptyexec", false},
      {"com.example.link", false},      {"com.example.othergroup", false}, {"com.example.broken", false},
      {"com.example.missing", false},
  };
  for (const auto& [id, installed] : cases) {
    EXPECT_EQ(apps.IsInstalled(id), installed) << id;
  }
  EXPECT_TRUE(log.ContainsPart("com.example.broken.desktop: desktop entry line 5 is not a key"));
}

TEST_F(DesktopEntryAppsTest, TheFirstFolderWithTheEntryWinsAndDefaultsApply) {
  Launcher(userApps, "com.example.masked", "Hidden=true");
  Launcher(systemApps, "com.example.masked");
  Launcher(systemApps, "com.example.system");

  EXPECT_FALSE(apps.IsInstalled("com.example.masked")) << "a hidden user entry masks the system one";
  EXPECT_TRUE(apps.IsInstalled("com.example.system"));

  // Replacing the whole map drops both XDG variables, so the user folder has to come from HOME and
  // the system folders from the built-in defaults.
  environment = {{"HOME", (dir / "user").string()}};
  EXPECT_EQ(apps.ApplicationFolders(), (std::vector<fs::path>{dir / "user/.local/share/applications",
                                                              "/usr/local/share/applications",
                                                              "/usr/share/applications"}));
}

TEST_F(DesktopEntryAppsTest, AnEntryWhoseTryExecProgramIsMissingIsNotInstalled) {
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "bin/present") << "#!/bin/sh\n";
  fs::permissions(dir / "bin/present", fs::perms::owner_all);
  std::ofstream(dir / "bin/not-executable") << "#!/bin/sh\n";
  fs::create_directories(dir / "bin/folder");
  // The relative PATH element stands before the real one, so the lookup has to get past it to find
  // present.
  environment["PATH"] = "relative:" + (dir / "bin").string();
  const std::pair<std::string, bool> cases[] = {
      {"present", true},
      {(dir / "bin/present").string(), true},
      {"missing", false},
      {(dir / "bin/missing").string(), false},
      {"not-executable", false},
      {"folder", false},
      {"bin/present", false},  // relative to the working folder: never looked up
  };
  // Each round overwrites the same entry, so the expected results hold only if IsInstalled reads
  // the file again at every call.
  for (const auto& [program, installed] : cases) {
    Launcher(userApps, "com.example.try", "TryExec=" + program);
    EXPECT_EQ(apps.IsInstalled("com.example.try"), installed) << program;
  }
  environment.erase("PATH");  // the default PATH has /bin/sh
  Launcher(userApps, "com.example.try", "TryExec=sh");
  EXPECT_TRUE(apps.IsInstalled("com.example.try"));
}

TEST_F(DesktopEntryAppsTest, AnEntryThatIsNotASmallRegularFileIsLoggedAndNotInstalled) {
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so the
  // file type has to be found out without a blocking open.
  ASSERT_EQ(mkfifo((userApps / "com.example.fifo.desktop").c_str(), 0600), 0);
  // The link leads to a device that never reports an end of file; reading it whole would not
  // finish. The expected reason names the link's target, not the link.
  fs::create_symlink("/dev/zero", userApps / "com.example.zero.desktop");
  Launcher(userApps, "com.example.sparse");
  // Growing the file this way sets its size to 2 GiB (2 shifted left by 30 bits) without writing
  // that much data. The limit therefore has to act on the size.
  fs::resize_file(userApps / "com.example.sparse.desktop", 2ull << 30);
  Launcher(systemApps, "com.example.fifo");  // masked by the user's entry, as any first file masks
  const std::pair<const char*, const char*> cases[] = {
      {"com.example.fifo", "it is a FIFO, not a regular file"},
      {"com.example.zero", "it is a character device, not a regular file"},
      {"com.example.sparse", "it holds 2 GiB, more than the 1 MiB a desktop entry may hold"},
  };
  for (const auto& [id, reason] : cases) {
    EXPECT_FALSE(apps.IsInstalled(id)) << id;
    EXPECT_TRUE(log.ContainsPart("installed apps: cannot read " + (userApps / (std::string(id) + ".desktop")).string() +
                                 ": " + reason))
        << id;
  }
}

// The first four refused ids have a launchable entry on disk, so their refusal cannot come from a
// missing file. Joined to the user folder, ../escaped would lead to the entry one level up.
TEST_F(DesktopEntryAppsTest, PackageIdsThatAreNotPlainNeverReachAPath) {
  Launcher(dir / "home", "escaped");            // <data home>/escaped.desktop, one level up
  Launcher(userApps, "sub/nested");             // a folder below applications
  Launcher(userApps, "com.example..dots");
  Launcher(userApps, ".hidden");
  const char* refused[] = {"../escaped", "sub/nested", "com.example..dots", ".hidden", "", "a b", "a\nb",
                           "/etc/passwd", "-rf"};
  for (const char* id : refused) {
    EXPECT_FALSE(DesktopEntryApps::PlainPackageId(id)) << id;
    EXPECT_FALSE(apps.IsInstalled(id)) << id;
    EXPECT_FALSE(apps.Launch(id).ok()) << id;
  }
  EXPECT_TRUE(DesktopEntryApps::PlainPackageId("com.Tovikmoor.du02_x-1"));
  EXPECT_FALSE(fs::exists(dir / "argv")) << "nothing was run";
  // The newline in the id is logged as the four characters \x0a.
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "LaunchApp: refused \"a\\x0ab\": not a plain package id"))
      << "a log line stays one line";
}

TEST_F(DesktopEntryAppsTest, LaunchRunsExecAsAnArgumentVectorWithoutFieldCodes) {
  // In the file a literal backslash inside quotes takes four backslashes (string rules first).
  Entry(userApps, "com.example.app",
        "Type=Application\nExec=" + recorderPath.string() +
            " %U --name \"two words\" \"say \\\"hi\\\"\" \"cost \\$5; rm -rf x\" \"back\\\\\\\\slash\" 100%% "
            "--icon=%i %f \"\"");

  ASSERT_TRUE(apps.Launch("com.example.app").ok());

  // %U and %f stand alone and vanish without leaving an empty argument, while --icon=%i keeps its
  // text as --icon=. 100%% becomes 100%, and the quoted empty string at the end stays an argument.
  // The semicolon in the cost argument arrives as plain text because no shell parses the line.
  EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"--name", "two words", "say \"hi\"", "cost $5; rm -rf x",
                                                           "back\\slash", "100%", "--icon=", ""}));
  EXPECT_TRUE(NoChildrenLeft());
  EXPECT_TRUE(log.Entries().empty()) << log.Texts().front();
}

// The app ignores SIGPIPE; what it launches must not inherit that.
TEST_F(DesktopEntryAppsTest, ALaunchedAppStartsWithSigpipeAtItsDefault) {
  const fs::path script = dir / "signals", ignored = dir / "ignored";
  // The script reads the ignored-signal mask of its own process, $$, from /proc and keeps only the
  // hexadecimal number after the SigIgn label.
  std::ofstream(script) << "#!/bin/sh\nsed -n 's/^SigIgn:\\t//p' /proc/$$/status > '" << ignored.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  Entry(userApps, "com.example.signals", "Type=Application\nExec=" + script.string());
  // An ignored signal stays ignored across exec, unlike a handler, so without a reset in the child
  // the script would inherit this setting.
  auto previous = std::signal(SIGPIPE, SIG_IGN);
  ASSERT_TRUE(apps.Launch("com.example.signals").ok());
  std::signal(SIGPIPE, previous);
  apps.WaitForChildren();
  std::ifstream in(ignored);
  std::string mask;
  ASSERT_TRUE(std::getline(in, mask));
  // Signal n is bit n - 1 of the mask. SIGPIPE is 13 on Linux, so bit 12, hexadecimal 1000, must
  // be clear; other ignored signals do not matter.
  EXPECT_EQ(std::stoull(mask, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << "SigIgn " << mask;
}

TEST_F(DesktopEntryAppsTest, AMalformedExecIsLoggedAndNothingRuns) {
  const std::string script = recorderPath.string();
  const std::pair<std::string, std::string> cases[] = {
      {"unterminated", script + " \"open"},
      {"pipe", script + " | tee x"},
      {"semicolon", script + "; touch x"},
      {"unknown-code", script + " %z"},
      {"trailing-percent", script + " 50%"},
      {"bad-escape", script + " \"a\\qb\""},
      {"only-codes", "%F"},
  };
  for (const auto& [name, exec] : cases) {
    Entry(userApps, "com.example." + name, "Type=Application\nExec=" + exec);
    // Clearing per case makes sure the malformed line found below comes from this Exec and not
    // from an earlier one.
    log.Clear();
    // A non-empty Exec is enough to count as installed; its syntax is only judged when Launch
    // splits it.
    EXPECT_TRUE(apps.IsInstalled("com.example." + name)) << name;
    EXPECT_FALSE(apps.Launch("com.example." + name).ok()) << name;
    EXPECT_TRUE(log.ContainsPart("LaunchApp: malformed Exec of ")) << name;
  }
  apps.WaitForChildren();
  EXPECT_FALSE(fs::exists(dir / "argv"));
}

TEST_F(DesktopEntryAppsTest, LaunchFailuresNameThePackage) {
  Entry(userApps, "com.example.gone", "Type=Application\nExec=" + (dir / "no-such-program").string());
  // This program does start, so Launch succeeds, and the exit status becomes known only once the
  // child has been waited for.
  Entry(userApps, "com.example.fails", "Type=Application\nExec=/bin/sh -c \"exit 3\"");

  EXPECT_FALSE(apps.Launch("com.example.absent").ok());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "LaunchApp: com.example.absent is not installed"));
  // The entry has no TryExec, so the missing program is noticed only when Launch tries to start
  // it.
  EXPECT_FALSE(apps.Launch("com.example.gone").ok());
  EXPECT_TRUE(log.ContainsPart("LaunchApp: com.example.gone: could not start "));
  ASSERT_TRUE(apps.Launch("com.example.fails").ok());
  apps.WaitForChildren();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "LaunchApp com.example.fails: /bin/sh exited with status 3"));
}

TEST(DesktopEntry, SplitExecFollowsTheQuotingRules) {
  using Args = std::vector<std::string>;
  // Quotes may begin inside a word, so --x="a b" is one argument. %% is taken as a pair before the
  // next letter is looked at: %%u gives %u, while a%ub loses the code and gives ab.
  const std::pair<const char*, Args> cases[] = {
      {"app", {"app"}},
      {"  app   a  b ", {"app", "a", "b"}},
      {"app \"a b\" c", {"app", "a b", "c"}},
      {"app --x=\"a b\"", {"app", "--x=a b"}},
      {"app \"\\`\\$\\\\\\\"\"", {"app", "`$\\\""}},
      {"app %f %F %u %U %d %D %n %N %i %c %k %v %m", {"app"}},
      {"app %%u a%ub", {"app", "%u", "ab"}},
      {"app \"|;&<>~*?#()'\"", {"app", "|;&<>~*?#()'"}},
  };
  for (const auto& [exec, expected] : cases) {
    auto split = DesktopEntry::SplitExec(exec);
    ASSERT_TRUE(split.ok()) << exec << ": " << split.error();
    EXPECT_EQ(split.value(), expected) << exec;
  }
  // An empty program name is refused, even when quoted, although later arguments may be empty.
  // Tabs and shell characters are refused outside quotes, \n is no valid escape inside them, and a
  // lone percent sign at the end names no code.
  for (const char* bad : {"", "   ", "\"\"", "app\ttab", "app 'single'", "app $HOME", "app `id`", "app a\\ b",
                          "app ~/x", "app *", "app \"x\\n\"", "app %"}) {
    EXPECT_FALSE(DesktopEntry::SplitExec(bad).ok()) << bad;
  }
}
