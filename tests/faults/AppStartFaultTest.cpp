// The app's own binary started in hostile environments: no HOME (and no passwd entry either),
// configuration, script and CA files that are FIFOs, devices or sparse files of gigabytes, a log
// FIFO that nobody reads, a timeout too large to convert, standard output on a pipe nobody
// reads, standard error closed, and screenshots onto a device or a full disk. Each run must end
// by itself within the limit (a FIFO must not hang the start) with the exit code and message a
// person can act on.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "support/TempDir.h"
#include "support/media/TestClips.h"

namespace {

namespace fs = std::filesystem;
using fault_test::ProgramRun;
using fault_test::ProgramSetup;

// Only assumed to be free; the test checks it with getpwuid before relying on it. The expected
// message spells the number out, so both must change together.
constexpr uid_t kUserWithoutEntry = 54321;

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  // The temporary stream is closed at the end of the statement, so the whole content is in the
  // file before a child process starts.
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& file) {
  // A missing file reads as an empty string, so the tests that look for a line in it fail with a
  // plain mismatch.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path Sparse(const fs::path& file, const std::string& start, uintmax_t bytes) {
  WriteFile(file, start);
  // Growing the file leaves a hole that reads as zeros, so gigabytes take almost no disk space.
  // The real first bytes let a reader begin as if the content were valid.
  fs::resize_file(file, bytes);
  return file;
}

fs::path Fifo(const fs::path& file) {
  fs::create_directories(file.parent_path());
  // Opening a FIFO for reading normally blocks until somebody opens it for writing, which is how a
  // careless start would hang.
  EXPECT_EQ(mkfifo(file.c_str(), 0600), 0) << file;
  return file;
}

// An empty list does not mean an empty environment: App fills it with the fixture's defaults.
// Without a uid the child keeps the test's user.
ProgramSetup WithEnvironment(std::vector<std::string> environment, std::optional<uid_t> uid = std::nullopt) {
  ProgramSetup setup;
  setup.environment = std::move(environment);
  setup.uid = uid;
  return setup;
}

ProgramSetup WithOutput(ProgramSetup::Output output) {
  ProgramSetup setup;
  // The environment is left empty here, so App supplies the usual one.
  setup.output = output;
  return setup;
}

ProgramSetup WithFileSizeLimit(rlim_t bytes) {
  ProgramSetup setup;
  setup.faults.fileSizeLimit = bytes;
  return setup;
}

mode_t Mode(const fs::path& path) {
  // Zeroed first, so a path that does not exist yields mode 0 and fails the comparison with 0700.
  struct stat status {};
  stat(path.c_str(), &status);
  // Drops the file type and keeps the permission, set-id and sticky bits, so a stray special bit
  // would show up too.
  return status.st_mode & 07777;
}

class AppStartFaultTest : public ::testing::Test {
 protected:
  AppStartFaultTest() {
    WriteFile(quitScript, "frames 3\nquit\n");
    fs::create_directories(resources);
  }

  // A clean user whose folders are all in the temporary folder; `unset` names variables left out.
  std::vector<std::string> Environment(const std::vector<std::string>& unset = {}) const {
    // Built from scratch, so the child sees nothing of the developer's own folders. The dummy
    // drivers keep it off the real screen and sound card.
    std::vector<std::string> variables = {
        "HOME=" + (temp / "home").string(),
        "XDG_CONFIG_HOME=" + (temp / "config").string(),
        "XDG_DATA_HOME=" + (temp / "data").string(),
        "XDG_DATA_DIRS=" + (temp / "apps").string(),
        "PATH=/usr/bin:/bin",
        "SDL_VIDEODRIVER=dummy",
        "SDL_AUDIODRIVER=dummy",
    };
    // Options for the sanitizers must reach the child too, or an instrumented binary would run
    // with other settings than the test.
    for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(passed)) {
        variables.push_back(std::string(passed) + "=" + value);
      }
    }
    std::erase_if(variables, [&](const std::string& variable) {
      // The "=" makes the match exact: "XDG_DATA" would remove neither XDG_DATA_HOME nor
      // XDG_DATA_DIRS.
      return std::any_of(unset.begin(), unset.end(),
                         [&](const std::string& name) { return variable.starts_with(name + "="); });
    });
    return variables;
  }

  // The app, headless on the empty resource folder, with `arguments` after the common ones.
  ProgramRun App(const std::vector<std::string>& arguments, ProgramSetup setup = {}) const {
    std::vector<std::string> argv = {TOVIK_APP_BINARY, "--headless", "--size", "320x240", "--resources",
                                     resources.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The setup was taken by value, so filling in the default does not touch the caller's object.
    if (setup.environment.empty()) {
      setup.environment = Environment();
    }
    return fault_test::RunProgram(argv, setup);
  }

  // Must stay declared before the two paths below, which are initialised from it. Members are
  // destroyed in reverse order, so the folder also outlives them.
  testing_support::TempDir temp;
  fs::path resources = temp / "resources";
  fs::path quitScript = temp / "quit.txt";
};

TEST_F(AppStartFaultTest, WithoutHomeTheHomeOfThePasswdEntryIsUsedAndWithoutOneTheStartIsRefused) {
  RecordProperty("tried", "HOME unset as root, and as a user id without a passwd entry (with and without XDG folders)");
  // The result points to storage that a later getpwuid call may overwrite, so pw_dir has to be
  // used before the check of the other user id further down.
  const passwd* self = getpwuid(getuid());
  ASSERT_NE(self, nullptr);
  // Two levels that do not exist yet, so that the mode of the intermediate folder is checked as
  // well as that of the last one.
  const fs::path dataDir = temp / "made" / "here";
  // --verbose: the home's info line is not on a quiet terminal.
  ProgramRun run = App({"--verbose", "--data-dir", dataDir.string(), "--script", quitScript.string()},
                       WithEnvironment(Environment({"HOME", "XDG_CONFIG_HOME"})));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("home: " + std::string(self->pw_dir) + " (from the passwd database; HOME is unset)"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(Mode(temp / "made"), 0700u) << "a data folder the app makes is private";
  EXPECT_EQ(Mode(dataDir), 0700u);

  // Only a root process can start the child as another user. The checks above have already counted
  // by the time the test skips.
  if (getuid() != 0 || getpwuid(kUserWithoutEntry) != nullptr) {
    GTEST_SKIP() << "needs root and a user id without a passwd entry";
  }
  // The other user must pass through this folder to reach the script and the resources. Execute
  // permission alone allows that without letting it list or write here.
  fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  run = App({"--script", quitScript.string()},
            WithEnvironment(Environment({"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}), kUserWithoutEntry));
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("no home folder: HOME is unset and user 54321 has no home in the passwd database"),
            std::string::npos)
      << run.output;

  const fs::path own = temp / "user";
  fs::create_directories(own);
  // The other user cannot create anything in the temporary folder itself, so it needs a folder of
  // its own in which the app can make "config" and "data".
  ASSERT_EQ(chown(own.c_str(), kUserWithoutEntry, kUserWithoutEntry), 0);
  // The default XDG entries are removed before the new ones are appended; otherwise the child
  // would get two values for one name.
  std::vector<std::string> environment = Environment({"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"});
  environment.push_back("XDG_CONFIG_HOME=" + (own / "config").string());
  environment.push_back("XDG_DATA_HOME=" + (own / "data").string());
  run = App({"--script", quitScript.string()}, WithEnvironment(environment, kUserWithoutEntry));
  EXPECT_EQ(run.exitCode, 0) << "the XDG folders are enough: " << run.output;
  EXPECT_EQ(Mode(own / "data" / "tovikmoor"), 0700u);
}

TEST_F(AppStartFaultTest, HostileConfigScriptAndCaFilesAreRefusedAtStartByName) {
  RecordProperty("tried", "config, default config, script and ca_file as FIFO, /dev/zero and sparse 4-9 GiB; http_timeout 1e13");
  const fs::path fifo = Fifo(temp / "fifo");
  const fs::path sparseConfig = Sparse(temp / "sparse.json", "{", 8ull << 30);
  const fs::path sparseScript = Sparse(temp / "sparse.txt", "frames 1\n", 4ull << 30);
  const fs::path sparsePem = Sparse(temp / "sparse.pem", "-----BEGIN CERTIFICATE-----\n", 9ull << 30);
  // Writes the file and returns its path, so each configuration in the table below exists before
  // the first run.
  auto config = [&](const std::string& name, const std::string& json) {
    WriteFile(temp / name, json);
    return (temp / name).string();
  };
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The messages are matched as substrings. The oversized files are far beyond the limits of 1 MiB
  // and 8 MiB, and 8ull << 30 bytes is what the app must report as 8 GiB.
  const Case cases[] = {
      {{"--config", fifo.string()}, "config: cannot read " + fifo.string() + ": it is a FIFO, not a regular file"},
      {{"--config", "/dev/zero"}, "config: cannot read /dev/zero: it is a character device, not a regular file"},
      {{"--config", sparseConfig.string()}, "it holds 8 GiB, more than the 1 MiB a configuration file may hold"},
      {{"--script", fifo.string()}, "script " + fifo.string() + ": cannot be read (it is a FIFO, not a regular file)"},
      {{"--script", sparseScript.string()}, "it holds 4 GiB, more than the 1 MiB a script may hold"},
      {{"--config", config("ca-fifo.json", "{\"ca_file\": \"" + fifo.string() + "\"}")},
       "config: cannot read ca_file " + fifo.string() + ": it is a FIFO, not a regular file"},
      {{"--config", config("ca-zero.json", R"({"ca_file": "/dev/zero"})")},
       "config: cannot read ca_file /dev/zero: it is a character device, not a regular file"},
      {{"--config", config("ca-sparse.json", "{\"ca_file\": \"" + sparsePem.string() + "\"}")},
       "config: cannot read ca_file " + sparsePem.string() + ": it holds 9 GiB, more than the 8 MiB a CA bundle"},
      {{"--config", config("timeout.json", R"({"http_timeout": 1e13})")},
       R"(config: key "http_timeout" must be from 0.01 to 86400 seconds, not 10000000000000.0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments = c.arguments;
    // No quitting script is added: each of these runs has to end by its own refusal, and one that
    // waits on the FIFO shows up as timedOut.
    arguments.insert(arguments.end(), {"--data-dir", (temp / "data-dir").string()});
    ProgramRun run = App(arguments);
    EXPECT_FALSE(run.timedOut) << "the start hung";
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  // Made only after the loop. The --script cases above pass no --config, so with this FIFO already
  // in the default place they could be refused for the wrong file.
  Fifo(temp / "config" / "tovikmoor" / "config.json");
  ProgramRun run = App({"--script", quitScript.string()});
  EXPECT_EQ(run.exitCode, 2) << "the default config file, a FIFO: " << run.output;
  EXPECT_NE(run.output.find("config.json: it is a FIFO, not a regular file"), std::string::npos) << run.output;
}

TEST_F(AppStartFaultTest, ALogFileNobodyCanTakeIsABadArgumentAndNeverHangsTheStart) {
  RecordProperty("tried", "--log a FIFO without a reader, a folder; /dev/null");
  const fs::path fifo = Fifo(temp / "log-fifo");
  fs::create_directories(temp / "log-folder");
  struct Case {
    fs::path log;
    int exitCode;
    std::string message;
  };
  // The folder's message stops after the colon because the reason that follows is not pinned down.
  // The null device must be accepted, so being a device is no ground for refusing a log, as it is
  // for a configuration file.
  const Case cases[] = {
      {fifo, 2, "cannot open log file " + fifo.string() + ": it is a FIFO that no process reads"},
      {temp / "log-folder", 2, "cannot open log file " + (temp / "log-folder").string() + ": "},
      {"/dev/null", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log.string());
    ProgramRun run = App({"--log", c.log.string(), "--script", quitScript.string()});
    EXPECT_FALSE(run.timedOut) << "the start hung";
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

// SDL picks the sound system itself when SDL_AUDIODRIVER is unset; where it tries ALSA with no
// sound card (as on this test machine), ALSA's own complaints go to the log as info lines and
// the terminal shows nothing of them. Where a card exists there is nothing to complain about.
TEST_F(AppStartFaultTest, ALSAMessagesGoToTheLogAndNotToTheTerminal) {
  RecordProperty("tried", "--play with SDL_AUDIODRIVER unset, on a machine that may have no sound card");
  const fs::path log = temp / "audio.log";
  ProgramRun run = App({"--log", log.string(), "--play", media_test::SharedClip({}).string(), "--exit-at-end"},
                       WithEnvironment(Environment({"SDL_AUDIODRIVER"})));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("ALSA lib "), std::string::npos) << run.output;
  const std::string written = ReadFile(log);
  for (size_t at = written.find("ALSA lib "); at != std::string::npos; at = written.find("ALSA lib ", at + 1)) {
    // The nearest "[info] audio: " before the match must begin the same line. On the first line no
    // newline is found, and npos + 1 wraps to 0, the start of the file. On a machine with a sound
    // card the loop may not run at all.
    EXPECT_EQ(written.rfind("[info] audio: ", at), written.rfind('\n', at) + 1) << written;
  }
}

TEST_F(AppStartFaultTest, AnOversizedPreferenceFileIsMovedAsideAndTheNextLaunchIsClean) {
  RecordProperty("tried", "prefs.json a sparse 8 GiB file, then a FIFO");
  // Where the app keeps its data when no --data-dir is given: "tovikmoor" below the XDG_DATA_HOME
  // of Environment().
  const fs::path dataDir = temp / "data" / "tovikmoor";
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "sparse");
    // Clears the file set aside in the previous round, so the count below is for this kind of file
    // only. Both helpers create the folder again.
    fs::remove_all(dataDir);
    fifo ? Fifo(dataDir / "prefs.json") : Sparse(dataDir / "prefs.json", "{", 8ull << 30);
    for (int launch = 1; launch <= 2; ++launch) {
      ProgramRun run = App({"--script", quitScript.string()});
      EXPECT_EQ(run.exitCode, 0) << "launch " << launch << ": " << run.output;
      // The damage is reported on the first launch and must not be on the second: equality with
      // launch == 1 checks both directions.
      EXPECT_EQ(run.output.find("is damaged") != std::string::npos, launch == 1) << launch << ": " << run.output;
    }
    size_t aside = 0;
    for (const auto& entry : fs::directory_iterator(dataDir)) {
      aside += entry.path().filename().string().starts_with("prefs.json.damaged-") ? 1 : 0;
    }
    // Exactly one after two launches: the first moved the bad file away and the second found
    // nothing more to move.
    EXPECT_EQ(aside, 1u);
  }
}

TEST_F(AppStartFaultTest, AClosedPipeOrAClosedStandardErrorChangesNothingButWhereLinesGo) {
  RecordProperty("tried", "stdout and stderr on a pipe without a reader; descriptor 2 closed");
  const fs::path pipeLog = temp / "pipe.log", closedLog = temp / "closed.log";
  ProgramRun run = App({"--log", pipeLog.string(), "--script", quitScript.string()},
                       WithOutput(ProgramSetup::Output::ClosedPipe));
  // A child killed by the signal would show 141 here.
  EXPECT_EQ(run.exitCode, 0) << "128 + 13 is SIGPIPE";
  // Nothing can be read from the closed pipe, so the log file is the only evidence that the script
  // ran to its end.
  EXPECT_NE(ReadFile(pipeLog).find("[info] script: quit at line 2"), std::string::npos) << ReadFile(pipeLog);

  run = App({"--log", closedLog.string(), "--script", quitScript.string()},
            WithOutput(ProgramSetup::Output::ClosedStandardError));
  EXPECT_EQ(run.exitCode, 0);
  const std::string log = ReadFile(closedLog);
  size_t count = 0;
  for (size_t at = log.find("script: quit at line 2"); at != std::string::npos; at = log.find("script: quit", at + 1)) {
    ++count;
  }
  // An open call returns the lowest free descriptor, so with 2 closed the log file could receive
  // it. Each line would then arrive twice, once as log and once as standard error.
  EXPECT_EQ(count, 1u) << "the log file took descriptor 2, so standard error wrote into it too:\n" << log;
}

TEST_F(AppStartFaultTest, AScreenshotThatCannotBeWrittenWholeIsAScriptError) {
  RecordProperty("tried", "screenshot to /dev/full, to a folder, and with a 100-byte file-size limit (a full disk)");
  const fs::path shots = temp / "shots";
  // Each call overwrites the same shot.txt, so a script has to be run before the next one is made.
  auto script = [&](const std::string& target) {
    WriteFile(temp / "shot.txt", "frames 2\nscreenshot \"" + target + "\"\nquit\n");
    return std::vector<std::string>{"--data-dir", (temp / "data-dir").string(), "--script", (temp / "shot.txt").string()};
  };
  ProgramRun run = App(script("/dev/full"));
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("screenshot: /dev/full could not be written: it is a character device"), std::string::npos)
      << run.output;
  // Writing to a temporary file and renaming it over the target would have replaced the device
  // with a regular file; it must still be a device.
  EXPECT_TRUE(fs::is_character_file("/dev/full"));

  fs::create_directories(shots);
  // 100 bytes is too little for the picture, so the write fails part of the way through, as on a
  // disk that fills up.
  run = App(script((shots / "a.png").string()), WithFileSizeLimit(100));
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("screenshot: " + (shots / "a.png").string() + " could not be written: "), std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::is_empty(shots)) << "no picture and no temporary file";

  // The same target without the limit: this shows that the refusal came from the limit and not
  // from the path or the script.
  run = App(script((shots / "a.png").string()));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string png = ReadFile(shots / "a.png");
  // Guards the arithmetic below: with fewer than 8 bytes, size() - 8 would wrap round.
  ASSERT_GT(png.size(), 20u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // A PNG chunk ends with a 4-byte type, its data and a 4-byte checksum. IEND has no data, so its
  // type starts 8 bytes before the end, and a truncated file would not have it there.
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << "the file ends with its IEND chunk";
}

}  // namespace
