/*
 * Tests a process-wide store of integers and text under string keys that is kept in one JSON file.
 * Open reads the file into memory, getters answer from memory, and ordinary setters and deletions
 * write the file before they return, while the Soon setters leave that to the shared thread pool.
 * Writers take a lock file next to the store and keep what other processes have stored. Since the
 * store is static, the fixture closes it after each test, and the tests of Soon writes wait for
 * the pool to go idle. Much of the checking is done by reading the file itself.
 */
#include "engine/data/PlayerPrefs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <optional>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::PlayerPrefs;

// Reads past the store, straight from disk. A missing file gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Writes in place and without the store's lock, which lets a test play a damaged file or another
// program's write.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The files in `folder` but the store's lock file, which stays for good once made.
std::vector<fs::path> FolderEntries(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != "prefs.json.lock") {
      entries.push_back(entry.path());
    }
  }
  // Directory iteration has no fixed order, so the paths are sorted to make comparisons
  // repeatable.
  std::sort(entries.begin(), entries.end());
  return entries;
}

class PlayerPrefsTest : public ::testing::Test {
 protected:
  // The store outlives the fixture object, so without this the next test would start with this
  // one's values and a path into a deleted folder.
  void TearDown() override { PlayerPrefs::Close(); }

  testing_support::TempDir dir;
  // Initialised from dir, so it has to be declared after it.
  fs::path file = dir / "prefs.json";
};

TEST_F(PlayerPrefsTest, ValuesSurviveReopenWithTheirTypes) {
  PlayerPrefs::Open(file);
  EXPECT_EQ(PlayerPrefs::FilePath(), file);
  EXPECT_TRUE(PlayerPrefs::SetInt("app_start", 1));
  EXPECT_TRUE(PlayerPrefs::SetInt("lowest", INT32_MIN));
  EXPECT_TRUE(PlayerPrefs::SetString("name", "토빅 Grüße 😀"));
  EXPECT_TRUE(PlayerPrefs::SetString("number-like", "42"));
  EXPECT_TRUE(PlayerPrefs::SetString("empty", ""));
  EXPECT_TRUE(PlayerPrefs::Save());

  PlayerPrefs::Close();
  // Close empties the memory as well, so the values read after the next Open can only come from
  // the file.
  EXPECT_FALSE(PlayerPrefs::HasKey("app_start"));
  PlayerPrefs::Open(file);
  EXPECT_EQ(PlayerPrefs::GetInt("app_start"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("lowest"), INT32_MIN);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "토빅 Grüße 😀");
  EXPECT_EQ(PlayerPrefs::GetString("number-like"), "42");
  EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
  // A stored empty text is a value of its own: the fallback is for keys that are missing or hold
  // the other type.
  EXPECT_EQ(PlayerPrefs::GetString("empty", "fallback"), "");

  auto document = nlohmann::json::parse(ReadFile(file));
  // The type lives in the JSON itself, which is how the text 42 comes back as text and not as a
  // number.
  EXPECT_TRUE(document["app_start"].is_number_integer());
  EXPECT_TRUE(document["number-like"].is_string());
  EXPECT_NE(ReadFile(file).find("토빅"), std::string::npos);  // UTF-8 bytes, not \u escapes
}

TEST_F(PlayerPrefsTest, AGetterOfTheOtherTypeGivesTheDefault) {
  PlayerPrefs::Open(file);
  PlayerPrefs::SetString("text", "7");
  PlayerPrefs::SetInt("number", 7);
  // No conversion takes place: the text 7 is not parsed for GetInt, nor is the number 7 printed
  // for GetString. HasKey looks at the key alone and is true in both cases.
  EXPECT_EQ(PlayerPrefs::GetInt("text", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetString("number", "none"), "none");
  EXPECT_EQ(PlayerPrefs::GetInt("missing"), 0);
  EXPECT_EQ(PlayerPrefs::GetString("missing"), "");
  EXPECT_TRUE(PlayerPrefs::HasKey("text"));
  EXPECT_TRUE(PlayerPrefs::HasKey("number"));

  PlayerPrefs::SetInt("text", 3);  // a write replaces the value and its type
  EXPECT_EQ(PlayerPrefs::GetInt("text"), 3);
  EXPECT_EQ(PlayerPrefs::GetString("text", "none"), "none");
}

TEST_F(PlayerPrefsTest, DeletionsAreWrittenThrough) {
  PlayerPrefs::Open(file);
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  EXPECT_TRUE(PlayerPrefs::DeleteKey("a"));
  // Deleting a key that is not there is a success, as the wanted state already holds.
  EXPECT_TRUE(PlayerPrefs::DeleteKey("never-there"));
  // Opening again without Close or Save reads the file anew, so this sees only what the deletion
  // itself has written.
  PlayerPrefs::Open(file);
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);

  EXPECT_TRUE(PlayerPrefs::DeleteAll());
  PlayerPrefs::Open(file);
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  // An emptied store leaves a file with an empty object, not an empty file, which would count as
  // damaged at the next Open.
  EXPECT_EQ(ReadFile(file), "{}\n");
}

TEST_F(PlayerPrefsTest, AMissingFileIsAnEmptyStoreAndTheFolderIsMadeAtTheFirstWrite) {
  fs::path nested = dir / "data" / "app" / "prefs.json";
  engine::LogCapture log;
  PlayerPrefs::Open(nested);
  EXPECT_FALSE(PlayerPrefs::HasKey("app_start"));
  // A missing file is the normal first start, so it is not logged, and opening alone makes neither
  // the file nor its folder.
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_FALSE(fs::exists(nested.parent_path()));

  EXPECT_TRUE(PlayerPrefs::SetInt("app_start", 1));
  EXPECT_EQ(nlohmann::json::parse(ReadFile(nested)), nlohmann::json({{"app_start", 1}}));
  EXPECT_EQ(FolderEntries(nested.parent_path()), std::vector<fs::path>{nested});  // no temporaries
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PlayerPrefsTest, ADamagedFileIsMovedAsideIntactAndTheStoreStartsEmpty) {
  // Besides broken JSON the list has valid JSON whose top level is not an object, and a text with
  // a byte that is not UTF-8. An empty file is damaged too, unlike a missing one.
  const std::string damaged[] = {
      "",
      "not json at all",
      "{\"app_start\":1",
      "[1,2]",
      "\"text\"",
      "{\"app_start\":\"\xFF\"}",
  };
  for (const auto& bytes : damaged) {
    SCOPED_TRACE(bytes);
    // A folder for each round, so that the single entry found later is this round's file.
    testing_support::TempDir folder;
    fs::path prefs = folder / "prefs.json";
    WriteFile(prefs, bytes);

    engine::LogCapture log;
    PlayerPrefs::Open(prefs);
    EXPECT_FALSE(PlayerPrefs::HasKey("app_start"));

    auto entries = FolderEntries(folder.path());
    ASSERT_EQ(entries.size(), 1u);
    std::string aside = entries[0].filename().string();
    EXPECT_EQ(aside.rfind("prefs.json.damaged-", 0), 0u) << aside;
    // The name ends in a UTC time that the test cannot know, so only its length is compared with a
    // sample of the same form.
    EXPECT_EQ(aside.size(), std::string("prefs.json.damaged-20240131T120304Z").size()) << aside;
    EXPECT_EQ(ReadFile(entries[0]), bytes);

    auto texts = log.Entries();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].level, LogLevel::Warning);
    EXPECT_NE(texts[0].text.find(prefs.string() + " is damaged"), std::string::npos) << texts[0].text;
    EXPECT_NE(texts[0].text.find("moved it to " + entries[0].string()), std::string::npos);

    // The fresh file takes the old name, and the copy moved aside must keep its bytes through that
    // write.
    EXPECT_TRUE(PlayerPrefs::SetInt("app_start", 1));  // the store goes on with a fresh file
    EXPECT_EQ(ReadFile(entries[0]), bytes);
    EXPECT_EQ(nlohmann::json::parse(ReadFile(prefs)), nlohmann::json({{"app_start", 1}}));
  }
}

TEST_F(PlayerPrefsTest, AnEarlierDamagedCopyIsNeverOverwritten) {
  WriteFile(file, "first damage");
  PlayerPrefs::Open(file);
  WriteFile(file, "second damage");
  PlayerPrefs::Open(file);  // usually within the same second: the name gets a suffix

  auto entries = FolderEntries(dir.path());
  ASSERT_EQ(entries.size(), 2u);
  std::vector<std::string> contents{ReadFile(entries[0]), ReadFile(entries[1])};
  // The contents are sorted because the order of the file names need not be the order in which
  // they were made.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first damage", "second damage"}));
}

// Lowers the file size limit for this process, so that writes fail with EFBIG even as root.
class FileSizeLimit {
 public:
  // A write past the limit raises SIGXFSZ, which ends the process by default; with the signal
  // ignored the write fails with EFBIG instead. Only the soft limit is lowered, so the destructor
  // may raise it again without privileges. Both settings hold for the whole process, so an object
  // should live no longer than the writes it is meant to stop.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &_saved);
    _savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = _saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back before the handler, so that no moment exists in which the low limit is in
  // force and the signal can end the process.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &_saved);
    std::signal(SIGXFSZ, _savedHandler);
  }

 private:
  rlimit _saved{};
  void (*_savedHandler)(int);
};

TEST_F(PlayerPrefsTest, AFailedWriteReturnsFalseKeepsTheValueAndLeavesTheOldFileWhole) {
  PlayerPrefs::Open(file);
  ASSERT_TRUE(PlayerPrefs::SetInt("app_start", 1));
  const std::string before = ReadFile(file);

  engine::LogCapture log;
  {
    // Room for the old file and 8 bytes more, while the new value alone is 200 bytes long, so the
    // write must fail.
    FileSizeLimit limit(before.size() + 8);
    EXPECT_FALSE(PlayerPrefs::SetString("long", std::string(200, 'x')));
    EXPECT_FALSE(PlayerPrefs::Save());  // the retry fails the same way
  }
  EXPECT_EQ(PlayerPrefs::GetString("long"), std::string(200, 'x'));
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<fs::path>{file});  // temporary removed
  // One entry for the failed setter and one for the failed Save.
  ASSERT_EQ(log.Entries().size(), 2u);
  EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
  EXPECT_TRUE(log.ContainsPart("PlayerPrefs: cannot write " + file.string() + ": "));
  EXPECT_TRUE(log.ContainsPart("File too large"));

  // The failed setter left its value waiting in memory, and Save writes it now that the limit is
  // gone. The Open after it proves that the value comes from disk.
  EXPECT_TRUE(PlayerPrefs::Save());  // room again: the kept value reaches the disk
  PlayerPrefs::Open(file);
  EXPECT_EQ(PlayerPrefs::GetString("long"), std::string(200, 'x'));
}

TEST_F(PlayerPrefsTest, AWriteIntoAReadOnlyFolderFailsAndLeavesTheOldFile) {
  PlayerPrefs::Open(file);
  ASSERT_TRUE(PlayerPrefs::SetInt("app_start", 1));
  const std::string before = ReadFile(file);
  // Without write permission on the folder no file can be created in it or renamed into place,
  // even though the old file itself is still writable.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  if (access(dir.path().c_str(), W_OK) == 0) {
    // The permissions are put back before the skip as well, so that the temporary folder can be
    // cleaned up.
    fs::permissions(dir.path(), fs::perms::owner_all);
    GTEST_SKIP() << "this user may write into read-only folders (root)";
  }
  engine::LogCapture log;
  EXPECT_FALSE(PlayerPrefs::SetInt("app_start", 2));
  // Memory runs ahead of the file here: the getter gives 2 while the file still holds 1.
  EXPECT_EQ(PlayerPrefs::GetInt("app_start"), 2);
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_TRUE(log.ContainsPart("PlayerPrefs: cannot write " + file.string()));
  EXPECT_TRUE(log.ContainsPart("Permission denied"));
  // Needed for the removal of the temporary folder when the test ends.
  fs::permissions(dir.path(), fs::perms::owner_all);
}

TEST_F(PlayerPrefsTest, AFolderThatCannotBeMadeFailsTheWrite) {
  WriteFile(dir / "blocker", "a file where the folder should be");
  // A regular file stands where the path needs a folder, so making the folder fails for any user,
  // root included.
  fs::path blocked = dir / "blocker" / "prefs.json";
  engine::LogCapture log;
  PlayerPrefs::Open(blocked);  // no file can be there: an empty store
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_FALSE(PlayerPrefs::SetInt("app_start", 1));
  EXPECT_EQ(PlayerPrefs::GetInt("app_start"), 1);
  EXPECT_TRUE(log.ContainsPart("Not a directory"));
}

TEST_F(PlayerPrefsTest, AReaderNeverSeesAHalfWrittenFile) {
  PlayerPrefs::Open(file);
  // The file has to exist before the reader starts, or its first read would be empty and count as
  // broken.
  ASSERT_TRUE(PlayerPrefs::SetString("payload", ""));
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, broken{0};
  std::thread reader([&] {
    while (!done) {
      std::string bytes = ReadFile(file);
      // The last argument turns exceptions off: text that does not parse gives a discarded
      // document, which the reader counts instead of ending its thread.
      auto document = nlohmann::json::parse(bytes, nullptr, false);
      if (document.is_discarded() || !document.contains("payload")) {
        ++broken;
      }
      ++reads;
    }
  });
  for (int i = 0; i < 60; ++i) {
    // Sizes change every write, so a torn read could not be mistaken for a whole one.
    ASSERT_TRUE(PlayerPrefs::SetString("payload", std::string(size_t(i * 997 % 50000), 'a' + i % 26)));
  }
  // The reader leaves its loop only when it sees this flag, so it has to be set before the join.
  done = true;
  reader.join();
  // A reader that never got to run would report nothing broken, so at least one read is required.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(broken.load(), 0);
}

TEST_F(PlayerPrefsTest, WritesFromSeveralThreadsAllLand) {
  PlayerPrefs::Open(file);
  std::vector<std::thread> writers;
  // Four threads store ten keys each, forty in all and none shared, with values that name their
  // origin: thread 3 stores 309 under t3-9. A write that dropped another thread's change would
  // leave a gap.
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 10; ++i) {
        PlayerPrefs::SetInt("t" + std::to_string(t) + "-" + std::to_string(i), t * 100 + i);
      }
    });
  }
  for (auto& writer : writers) {
    writer.join();
  }
  // Reading the file anew shows that the values reached the disk and not just the shared memory.
  PlayerPrefs::Open(file);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 10; ++i) {
      // The default of -1 is never stored, so a lost key cannot pass for a value.
      EXPECT_EQ(PlayerPrefs::GetInt("t" + std::to_string(t) + "-" + std::to_string(i), -1), t * 100 + i);
    }
  }
}

TEST_F(PlayerPrefsTest, WithoutOpenTheStoreIsInMemoryAndWarnsOnce) {
  PlayerPrefs::Close();
  engine::LogCapture log;
  EXPECT_TRUE(PlayerPrefs::SetInt("app_start", 1));
  EXPECT_TRUE(PlayerPrefs::SetString("name", "x"));
  EXPECT_EQ(PlayerPrefs::GetInt("app_start"), 1);
  EXPECT_TRUE(PlayerPrefs::FilePath().empty());
  // Two setters ran and one warning is expected, so the second must stay silent. Both still return
  // true, as keeping values in memory counts as success without a file.
  EXPECT_EQ(log.Entries(),
            (std::vector<engine::LogEntry>{
                {LogLevel::Warning, "PlayerPrefs: no file is open; preferences are kept in memory only"}}));
}

TEST_F(PlayerPrefsTest, TextThatIsNotUtf8IsRefused) {
  PlayerPrefs::Open(file);
  engine::LogCapture log;
  // The first call has a bad text and the second a bad key; both are refused before anything is
  // stored in memory or on disk, so not even an empty file appears.
  EXPECT_FALSE(PlayerPrefs::SetString("name", "bad \xFF byte"));
  EXPECT_FALSE(PlayerPrefs::SetInt("bad \xC3 key", 1));
  EXPECT_FALSE(PlayerPrefs::HasKey("name"));
  EXPECT_EQ(log.Count(LogLevel::Error, "PlayerPrefs: the key or text for \"name\" is not valid UTF-8; not stored"), 1u);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace

namespace {

// Holds the store's lock file as another process's write would.
class OtherWriter {
 public:
  // The lock file is the store's path with .lock added, and it is created if no write has made it
  // yet; the folder has to exist. The lock belongs to this open of the file, so the store's own
  // open in the same process is kept out just as another process would be.
  explicit OtherWriter(const fs::path& file) : _fd(open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0600)) {
    // Waits until the lock is free, so once the constructor is done no other holder is in the
    // middle of a write.
    EXPECT_EQ(flock(_fd, LOCK_EX), 0);
  }
  // Closing the only descriptor gives the lock up.
  ~OtherWriter() { close(_fd); }

 private:
  int _fd;
};

}  // namespace

TEST_F(PlayerPrefsTest, MembersOfAnotherTypeAreKeptAsTheyAreAndLoggedOnceEach) {
  // Six members are neither text nor a 32-bit integer. 5000000000 is an integer but above
  // 2147483647, so it belongs to them.
  const nlohmann::json stored = nlohmann::json::parse(R"({
    "app_start": 1, "name": "x",
    "ratio": 1.5, "flag": true, "nothing": null, "list": [1], "big": 5000000000, "object": {"a": 1}
  })");
  WriteFile(file, stored.dump());
  engine::LogCapture log;
  PlayerPrefs::Open(file);
  EXPECT_EQ(PlayerPrefs::GetInt("app_start"), 1) << "the store is not discarded";
  EXPECT_EQ(PlayerPrefs::GetString("name"), "x");
  // For a getter such a member looks like a key of the other type and gives the default.
  EXPECT_EQ(PlayerPrefs::GetInt("big", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetString("ratio", "default"), "default");
  EXPECT_EQ(log.Entries().size(), 6u);
  const std::vector<engine::LogEntry> entries = log.Entries();
  for (const char* key : {"ratio", "flag", "nothing", "list", "big", "object"}) {
    std::string part = "member \"" + std::string(key) + "\" of " + file.string();
    // Counting for each key proves that the six entries are one for each member and not several
    // for the same one.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [&](const engine::LogEntry& e) {
                              return e.level == LogLevel::Warning && e.text.find(part) != std::string::npos &&
                                     e.text.find("kept as it is") != std::string::npos;
                            }),
              1)
        << key;
  }
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<fs::path>{file}) << "nothing moved aside";

  ASSERT_TRUE(PlayerPrefs::SetInt("later", 2));
  // The expected document starts from what was stored, so a member that was dropped, rounded or
  // turned into text by the write would show.
  nlohmann::json expected = stored;
  expected["later"] = 2;
  EXPECT_EQ(nlohmann::json::parse(ReadFile(file)), expected) << "written back as they were";
  EXPECT_EQ(log.Entries().size(), 6u) << "a write logs them no more";

  // Being kept does not make a member read-only: storing under its key gives it a new value and
  // type, and DeleteKey removes it.
  ASSERT_TRUE(PlayerPrefs::SetInt("big", 3));
  ASSERT_TRUE(PlayerPrefs::DeleteKey("list"));
  expected["big"] = 3;
  expected.erase("list");
  EXPECT_EQ(nlohmann::json::parse(ReadFile(file)), expected) << "a setter or DeleteKey replaces one";
}

TEST_F(PlayerPrefsTest, AFileThatIsNotASmallRegularFileIsMovedAsideWithoutBeingRead) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;
  };
  // The last case is one byte over the limit: 6 characters before the x run, 4194304 - 7 of them,
  // and 2 after it make 4194305. It is valid JSON, so nothing but the size can be the reason.
  const Case cases[] = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "it is a FIFO, not a regular file"},
      {"/dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "it is a character device"},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "it is a folder"},
      {"sparse 5 GiB", [](const fs::path& p) { WriteFile(p, "{}"); fs::resize_file(p, 5ull << 30); },
       "it holds 5 GiB, more than the 4 MiB a preference file may hold"},
      {"4 MiB and a byte", [](const fs::path& p) { WriteFile(p, "{\"a\":\"" + std::string((4 << 20) - 7, 'x') + "\"}"); },
       "it holds 4194305 bytes, more than the 4 MiB a preference file may hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir folder;
    fs::path prefs = folder / "prefs.json";
    // The entry is made by the case itself; /dev/zero is reached through a symbolic link, so the
    // check has to look at the target and the move at the link.
    c.make(prefs);
    engine::LogCapture log;
    PlayerPrefs::Open(prefs);  // a FIFO without a writer would block an open() for ever
    EXPECT_TRUE(log.ContainsPart(prefs.string() + " is damaged (cannot read it: " + c.reason)) << log.Entries().front().text;
    auto entries = FolderEntries(folder.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].filename().string().rfind("prefs.json.damaged-", 0), 0u) << entries[0];
    EXPECT_TRUE(PlayerPrefs::SetInt("app_start", 1)) << "the next launch starts clean";
    EXPECT_EQ(nlohmann::json::parse(ReadFile(prefs)), nlohmann::json({{"app_start", 1}}));
    // Closed before the round's folder is removed, so that the store does not keep a path into it.
    PlayerPrefs::Close();
  }
}

TEST_F(PlayerPrefsTest, AWriteKeepsWhatAnotherProcessWroteSinceOpen) {
  PlayerPrefs::Open(file);
  ASSERT_TRUE(PlayerPrefs::SetInt("mine", 1));
  ASSERT_TRUE(PlayerPrefs::SetInt("gone", 1));
  // Replaces the file behind the store's back: theirs and also are on disk but not in this
  // process's memory.
  WriteFile(file, R"({"mine": 1, "gone": 1, "theirs": "t", "also": 2})");  // another instance's write
  ASSERT_TRUE(PlayerPrefs::SetInt("mine", 2));
  ASSERT_TRUE(PlayerPrefs::DeleteKey("gone"));
  // Each write applies its own change to what the file holds at that time. So mine becomes 2 and
  // gone disappears, while the two foreign keys, unknown to this process at Open, stay.
  EXPECT_EQ(nlohmann::json::parse(ReadFile(file)), nlohmann::json({{"mine", 2}, {"theirs", "t"}, {"also", 2}}));
  EXPECT_EQ(PlayerPrefs::GetString("theirs"), "t") << "seen after this process's own write";
  // DeleteAll is the exception to that merging: it clears the foreign keys too.
  ASSERT_TRUE(PlayerPrefs::DeleteAll());
  EXPECT_EQ(ReadFile(file), "{}\n");
}

TEST_F(PlayerPrefsTest, CreateIntStoresOnlyAKeyNoProcessHasStored) {
  PlayerPrefs::Open(file);
  // The return value tells whether this call stored the key, so of several callers only one is
  // told true.
  EXPECT_TRUE(PlayerPrefs::CreateInt("app_start", 1));
  EXPECT_EQ(nlohmann::json::parse(ReadFile(file)), nlohmann::json({{"app_start", 1}}));
  EXPECT_FALSE(PlayerPrefs::CreateInt("app_start", 7));
  EXPECT_EQ(PlayerPrefs::GetInt("app_start"), 1);

  WriteFile(file, R"({"app_start": 1, "first_run": 5})");  // stored by another instance after our Open
  // The key is missing in memory, so the answer has to come from the file as it is now. The call
  // then also brings the value 5 into memory.
  EXPECT_FALSE(PlayerPrefs::CreateInt("first_run", 1));
  EXPECT_EQ(PlayerPrefs::GetInt("first_run"), 5) << "the other process's value is taken";

  PlayerPrefs::Close();
  EXPECT_TRUE(PlayerPrefs::CreateInt("memory", 1)) << "without a file, in memory";
  EXPECT_FALSE(PlayerPrefs::CreateInt("memory", 1));
}

// The writes made while an episode plays: seen at once, written by the thread pool, so the
// caller never waits for the lock or the disk; several go in one write, and a setter's own write
// meanwhile takes them along.
TEST_F(PlayerPrefsTest, ASoonWriteIsSeenAtOnceAndReachesTheFileFromThePoolNotTheCaller) {
  // The ordinary write makes the file first, so there is a known content to compare with while the
  // Soon writes are held up.
  PlayerPrefs::Open(file);
  ASSERT_TRUE(PlayerPrefs::SetInt("app_start", 1));
  engine::LogCapture log;
  {
    // Lives only for this block; its end frees the lock, and the pool's write can go ahead before
    // its 2 s run out.
    OtherWriter writer(file);  // a write on the calling thread would wait 2 s for it, then fail
    EXPECT_TRUE(PlayerPrefs::SetStringSoon("resume_1", "5000/20000"));
    EXPECT_TRUE(PlayerPrefs::SetStringSoon("screen_time", "1/2/3"));
    // The second value for the same key replaces the first in memory, and the file ends with
    // 10000/20000.
    EXPECT_TRUE(PlayerPrefs::SetStringSoon("resume_1", "10000/20000"));
    EXPECT_TRUE(PlayerPrefs::SetIntSoon("last_played", 3));
    EXPECT_EQ(PlayerPrefs::GetString("resume_1"), "10000/20000") << "seen at once";
    EXPECT_EQ(PlayerPrefs::GetInt("last_played"), 3) << "seen at once";
    EXPECT_EQ(nlohmann::json::parse(ReadFile(file)), nlohmann::json({{"app_start", 1}})) << "not written by the caller";
    EXPECT_FALSE(log.ContainsPart("for more than 2 s"));
  }
  // The pool writes after the callers have returned, so the file may be compared only once the
  // pool is idle.
  engine::ThreadPool::Shared().WaitIdle();
  EXPECT_EQ(nlohmann::json::parse(ReadFile(file)), nlohmann::json({{"app_start", 1},
                                                                    {"resume_1", "10000/20000"},
                                                                    {"screen_time", "1/2/3"},
                                                                    {"last_played", 3}}));
  EXPECT_TRUE(log.Entries().empty());

  EXPECT_TRUE(PlayerPrefs::SetStringSoon("resume_2", "1/2"));
  ASSERT_TRUE(PlayerPrefs::SetInt("last_played", 2));  // whichever writes first, both land
  engine::ThreadPool::Shared().WaitIdle();
  EXPECT_EQ(nlohmann::json::parse(ReadFile(file)), nlohmann::json({{"app_start", 1},
                                                                    {"resume_1", "10000/20000"},
                                                                    {"screen_time", "1/2/3"},
                                                                    {"resume_2", "1/2"},
                                                                    {"last_played", 2}}));
  // After the pool is idle, Save must find nothing that cannot be written.
  EXPECT_TRUE(PlayerPrefs::Save()) << "the file matches the store";
  // Text that is not UTF-8 is refused at the call itself, since a later failure in the pool could
  // not be returned to the caller.
  EXPECT_FALSE(PlayerPrefs::SetStringSoon("bad\xff", "x"));
}

// A soon write and an ordinary write of the same key made after it, both waiting for another
// process's lock: whichever takes the lock first, the file ends with the later value (the pool's
// copy is older than what the ordinary write stores). Several rounds, as either may win the lock.
TEST_F(PlayerPrefsTest, ASoonWriteNeverPutsBackAnOlderValueThanAnOrdinaryWriteMadeAfterIt) {
  PlayerPrefs::Open(file);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The round number is part of both values, as in 3000/20000 and 3500/20000 for round 3, so a
    // value left from an earlier round cannot pass for this round's.
    const std::string older = std::to_string(round) + "000/20000";
    const std::string newer = std::to_string(round) + "500/20000";
    // Held in an optional so that reset can free the lock in the middle of the round.
    std::optional<OtherWriter> writer(std::in_place, file);
    ASSERT_TRUE(PlayerPrefs::SetStringSoon("resume_1", older));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the pool has copied it, waits for the lock
    // SetString waits for the lock, so it needs a thread of its own; on this one it would keep
    // reset from ever being reached while it waits.
    std::thread ordinary([&] { EXPECT_TRUE(PlayerPrefs::SetString("resume_1", newer)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // so does the ordinary write
    // About 60 ms have passed, well within the 2 s that a write waits, so both writes are still
    // trying and one of them gets the lock first.
    writer.reset();
    ordinary.join();
    // The join covers the ordinary write only; the pool's may still be the last to touch the file.
    engine::ThreadPool::Shared().WaitIdle();
    EXPECT_EQ(nlohmann::json::parse(ReadFile(file))["resume_1"], newer);
    EXPECT_EQ(PlayerPrefs::GetString("resume_1"), newer);
  }
}

// A soon write copied before Close and still waiting for the lock writes nothing once Close
// has returned: the folder, removed after Close, is not written into or made again.
TEST_F(PlayerPrefsTest, ASoonWriteQueuedBeforeCloseLeavesTheFileAloneAfterIt) {
  // A folder inside the temporary one, so the test can remove it and see whether a late write
  // makes it again.
  const fs::path folder = dir / "data";
  const fs::path nested = folder / "prefs.json";
  PlayerPrefs::Open(nested);
  // This write creates the folder, which the OtherWriter below needs for opening its lock file.
  ASSERT_TRUE(PlayerPrefs::SetInt("app_start", 1));
  engine::LogCapture log;
  std::optional<OtherWriter> writer(std::in_place, nested);
  ASSERT_TRUE(PlayerPrefs::SetStringSoon("resume_1", "5000/20000"));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the pool has copied it, waits for the lock
  PlayerPrefs::Close();  // waits for that write to give up (the lock's 2 s)
  fs::remove_all(folder);
  // The lock is freed only after the folder is gone, so a write that still waited would now be
  // able to go on and show itself.
  writer.reset();
  engine::ThreadPool::Shared().WaitIdle();
  EXPECT_FALSE(fs::exists(folder)) << "written after Close";
  EXPECT_FALSE(log.ContainsPart("cannot write")) << "a write after Close was tried";
}

TEST_F(PlayerPrefsTest, WhileAnotherProcessWritesItsTemporaryFileIsLeftAndWritesWaitForTheLock) {
  const fs::path live = dir / "prefs.json.tmp-AbC123";
  WriteFile(file, R"({"app_start": 1})");
  // Cut off in the middle, as a writer at work would leave it, and named like the store's own
  // temporary files.
  WriteFile(live, "{\"half");
  engine::LogCapture log;
  {
    OtherWriter writer(file);
    // Open reads the store although the lock is held, and uses the lock to judge the temporary
    // file: a held lock means its writer may still be alive.
    PlayerPrefs::Open(file);
    EXPECT_TRUE(fs::exists(live)) << "the writer holds the lock: its temporary file is not a dead one's";
    EXPECT_EQ(PlayerPrefs::GetInt("app_start"), 1);
    // Returns only after the wait of 2 s is over. The value 2 stays in memory, which is what Save
    // writes further down.
    EXPECT_FALSE(PlayerPrefs::SetInt("app_start", 2)) << "the lock is not taken from its holder";
    EXPECT_TRUE(log.ContainsPart("another process has held " + file.string() + ".lock for more than 2 s"));
    EXPECT_EQ(ReadFile(file), R"({"app_start": 1})");
  }
  EXPECT_TRUE(PlayerPrefs::Save()) << "once the writer is done the kept change lands";
  EXPECT_EQ(PlayerPrefs::GetInt("app_start"), 2);
  // Open again does the cleaning: nobody holds the lock now, so the temporary file has no living
  // writer and is removed.
  PlayerPrefs::Open(file);
  EXPECT_FALSE(fs::exists(live)) << "with the lock free, a temporary file is a dead writer's";
  EXPECT_TRUE(log.ContainsPart("removed 1 unfinished write(s)"));
}
