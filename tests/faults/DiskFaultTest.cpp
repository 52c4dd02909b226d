// Writes that cannot reach the disk: a read-only folder, a read-only medium (folder and file),
// and a full disk (a file-size limit), each in a child process, against a preference write,
// a damaged preference file and a .mpu extraction. Each fails the way the code documents, in
// the child (a .mpu beside which nothing can be written plays from the cache folder instead,
// and fails only when that cannot be written either), and afterwards the folder holds exactly
// what it held before: the old preference file whole, the .mpu alone, no temporary or partial
// file. Once the fault is gone the same operation works again.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/PlayerPrefs.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "support/TempDir.h"
#include "support/media/TestClips.h"
#include "video/SRAWContainer.h"
#include "video/SRAWManager.h"
#include "video/VideoPlayerManager.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::PlayerPrefs;
using fault_test::ChildFaults;

constexpr const char* kActionVariable = "FAULT_DISK_ACTION";
constexpr const char* kPathVariable = "FAULT_DISK_PATH";
constexpr const char* kExpectVariable = "FAULT_DISK_EXPECT";      // part of an error line
constexpr const char* kOsErrorVariable = "FAULT_DISK_OS_ERROR";  // part of an error line

enum class Fault { ReadOnlyFolder, ReadOnlyMedium, FullDisk };

struct FaultCase {
  const char* name;
  Fault fault;
  const char* osError;  // as the error lines say it
};

const FaultCase kReadOnlyFolder{"read-only folder", Fault::ReadOnlyFolder, "Permission denied"};
const FaultCase kReadOnlyMedium{"read-only folder and file", Fault::ReadOnlyMedium, "Permission denied"};
const FaultCase kFullDisk{"full disk", Fault::FullDisk, "File too large"};

// Bytes a file may grow to under the full-disk fault: less than anything written here.
constexpr rlim_t kFullDiskBytes = 8;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A runtime on a manual clock and the play scene's raw image inside an SRAWContainer, as the
// contents player needs them (in the parent and in the child alike).
class DiskFaultTest : public ::testing::Test {
 protected:
  DiskFaultTest() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The child inherits the parent's cache folder, so the parent can set it up and look into it.
    std::string inherited = fault_test::Env("XDG_CACHE_HOME");
    bool child = !fault_test::Env(kActionVariable).empty();
    setenv("XDG_CACHE_HOME", child && !inherited.empty() ? inherited.c_str() : cacheHome.path().c_str(), 1);
    auto& canvas = engine::SceneObject::Create("Canvas");
    auto& picture = engine::SceneObject::Create("Picture");
    picture.transform().SetParent(&canvas.transform(), false);
    picture.AddComponent<engine::RectTransform>().SetSizeDelta({64, 48});
    canvas.AddComponent<UXManager::SRAWContainer>()._rawImage = &picture.AddComponent<engine::RawImage>();
  }
  ~DiskFaultTest() override { PlayerPrefs::Close(); }

  // Plays `mpu` with the contents player; the loaded flag, or none when no report came.
  std::optional<bool> PlayMpu(const fs::path& mpu) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto loaded = std::make_shared<std::atomic<bool>>(false);
    UXManager::SRAWManager::Instance()->PlayContents(
        mpu.string(),
        [calls, loaded](bool success) {
          *loaded = success;
          ++*calls;
        },
        nullptr);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (*calls == 0 && std::chrono::steady_clock::now() < deadline) {
      runtime.Events().WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(2));
      runtime.Step(0.0);
    }
    UXManager::SRAWManager::Instance()->Release();
    runtime.StepFrames(2, 0.0);
    EXPECT_LE(calls->load(), 1) << "the loaded callback came more than once";
    return *calls == 0 ? std::nullopt : std::optional<bool>(loaded->load());
  }

  // Runs `action` on `path` in a child under the fault of `faultCase`, the folder of `path`
  // made read-only for it when the fault says so; false when the fault cannot be made here.
  bool RunUnderFault(const FaultCase& faultCase, const std::string& action, const fs::path& path,
                     const std::string& expected) {
    const fs::path folder = path.parent_path();
    ChildFaults faults;
    if (faultCase.fault == Fault::FullDisk) {
      faults.fileSizeLimit = kFullDiskBytes;
    } else {
      faults.obeyPermissions = true;
      if (faultCase.fault == Fault::ReadOnlyMedium) {
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      }
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    int exit = fault_test::RunChild("DiskFaultChild.Run",
                                    {std::string(kActionVariable) + "=" + action,
                                     std::string(kPathVariable) + "=" + path.string(),
                                     std::string(kExpectVariable) + "=" + expected,
                                     std::string(kOsErrorVariable) + "=" + faultCase.osError},
                                    faults);
    fs::permissions(folder, fs::perms::owner_all);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(exit == 0 || exit == fault_test::kFaultNotInEffect)
        << faultCase.name << ": the child's checks failed (its output is above), exit " << exit;
    return exit != fault_test::kFaultNotInEffect;
  }

  testing_support::TempDir temp;  // outlives the runtime, whose players may hold its files
  testing_support::TempDir cacheHome;
  engine::Runtime runtime{engine::Runtime::Options{.manualClock = true}};
};

// The child half: one action under the fault its parent set, with the expected outcome.
using DiskFaultChild = DiskFaultTest;

TEST_F(DiskFaultChild, Run) {
  const std::string action = fault_test::Env(kActionVariable);
  if (action.empty()) {
    GTEST_SKIP() << "runs only as the child process of DiskFaultTest";
  }
  const fs::path path = fault_test::Env(kPathVariable);
  const std::string expected = fault_test::Env(kExpectVariable);
  const std::string osError = fault_test::Env(kOsErrorVariable);
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  if (limit.rlim_cur == RLIM_INFINITY && access(path.parent_path().c_str(), W_OK) == 0) {
    std::exit(fault_test::kFaultNotInEffect);  // root that could not give up overriding permissions
  }
  engine::LogCapture log;
  if (action == "prefs-write") {
    PlayerPrefs::Open(path);
    ASSERT_EQ(PlayerPrefs::GetInt("app_start"), 1);
    EXPECT_FALSE(PlayerPrefs::SetInt("app_start", 2));
    EXPECT_EQ(PlayerPrefs::GetInt("app_start"), 2) << "the new value is kept in memory";
    EXPECT_FALSE(PlayerPrefs::Save()) << "the retry fails the same way";
  } else if (action == "prefs-damaged") {
    PlayerPrefs::Open(path);
    EXPECT_TRUE(PlayerPrefs::SetInt("app_start", 2)) << "a store in memory takes writes";
    EXPECT_EQ(PlayerPrefs::GetInt("app_start"), 2);
    EXPECT_TRUE(log.ContainsPart("keeping preferences in memory only"));
  } else if (action == "mpu-play") {
    EXPECT_EQ(PlayMpu(path), std::optional<bool>(false));
  } else if (action == "mpu-plays") {
    EXPECT_EQ(PlayMpu(path), std::optional<bool>(true));
  } else {
    FAIL() << "unknown action " << action;
  }
  EXPECT_TRUE(log.ContainsPart(expected)) << "no error line holds: " << expected;
  EXPECT_TRUE(log.ContainsPart(osError)) << "no error line holds: " << osError;
}

TEST_F(DiskFaultTest, APreferenceWriteThatCannotReachTheDiskKeepsTheOldFileAndTheNewValueInMemory) {
  RecordProperty("tried", "read-only folder; full disk (8-byte file-size limit)");
  for (const FaultCase& faultCase : {kReadOnlyFolder, kFullDisk}) {
    SCOPED_TRACE(faultCase.name);
    const fs::path folder = temp / "prefs";
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.json";
    PlayerPrefs::Open(file);
    ASSERT_TRUE(PlayerPrefs::SetInt("app_start", 1));
    PlayerPrefs::Close();
    const std::string before = ReadFile(file);

    std::string expected = "PlayerPrefs: cannot write " + file.string() + ": ";
    if (!RunUnderFault(faultCase, "prefs-write", file, expected)) {
      GTEST_SKIP() << "this user overrides permission bits and cannot give that up";
    }
    EXPECT_EQ(ReadFile(file), before) << "the old file is whole";
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"prefs.json", "prefs.json.lock"})) << "no temporary file is left";
    engine::LogCapture log;
    PlayerPrefs::Open(file);
    EXPECT_EQ(PlayerPrefs::GetInt("app_start"), 1);
    EXPECT_TRUE(PlayerPrefs::SetInt("app_start", 2)) << "without the fault the write lands";
    EXPECT_TRUE(log.Entries().empty());
    PlayerPrefs::Close();
    fs::remove_all(folder);
  }
}

TEST_F(DiskFaultTest, ADamagedPreferenceFileThatCannotBeMovedAsideIsKeptAndTheStoreRunsInMemory) {
  RecordProperty("tried", "a damaged file in a read-only folder");
  const fs::path file = temp / "prefs.json";
  const std::string damaged = "{\"app_start\": 1, \"na";
  WriteFile(file, damaged);
  if (!RunUnderFault(kReadOnlyFolder, "prefs-damaged", file, "is damaged")) {
    GTEST_SKIP() << "this user overrides permission bits and cannot give that up";
  }
  EXPECT_EQ(ReadFile(file), damaged) << "the damaged file is kept as it was";
  EXPECT_EQ(Names(temp.path()), std::vector<std::string>{"prefs.json"});
}

TEST_F(DiskFaultTest, AnMpuThatCannotBeExtractedBesideItselfPlaysFromTheCacheOrFailsNamingWhatFailed) {
  RecordProperty("tried", "read-only folder; read-only folder and file; read-only folder and cache; full disk");
  std::string header(512, 'H');  // the .mpu header, in bytes, as the format fixes it
  const std::string bytes = header + ReadFile(media_test::SharedClip({}));
  ASSERT_GT(bytes.size(), header.size() + kFullDiskBytes);
  const fs::path cache = cacheHome / "tovikmoor";
  struct Case {
    FaultCase fault;
    bool cacheReadOnly;
    bool plays;
  };
  const Case cases[] = {
      {kReadOnlyFolder, false, true},
      {kReadOnlyMedium, false, true},
      {kReadOnlyFolder, true, false},
      {kFullDisk, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault.name) + (c.cacheReadOnly ? ", read-only cache" : ""));
    const fs::path folder = temp / "contents";
    fs::create_directories(folder);
    fs::create_directories(cache);
    const fs::path mpu = folder / "episode.mpu";
    WriteFile(mpu, bytes);
    if (c.cacheReadOnly) {
      fs::permissions(cache, fs::perms::owner_read | fs::perms::owner_exec);
    }
    // A play from the cache first says why nothing could be written beside the .mpu; a failure
    // names the MP4 path after the error line that says what could not be written, and why.
    std::string expected = c.plays ? (folder / "episode.mp4.").string()
                                   : "save file failed: " + UXManager::MpuToMp4Path(mpu.string());
    bool inEffect = RunUnderFault(c.fault, c.plays ? "mpu-plays" : "mpu-play", mpu, expected);
    fs::permissions(cache, fs::perms::owner_all);
    if (!inEffect) {
      GTEST_SKIP() << "this user overrides permission bits and cannot give that up";
    }
    EXPECT_EQ(Names(folder), std::vector<std::string>{"episode.mpu"}) << "no extraction, no partial file";
    EXPECT_TRUE(Names(cache).empty()) << "nothing left in the cache";
    EXPECT_EQ(ReadFile(mpu), bytes);
    EXPECT_EQ(PlayMpu(mpu), std::optional<bool>(true)) << "without the fault the same file plays";
    EXPECT_EQ(Names(folder), std::vector<std::string>{"episode.mpu"}) << "the extraction is removed once prepared";
    fs::remove_all(folder);
  }
}

}  // namespace
