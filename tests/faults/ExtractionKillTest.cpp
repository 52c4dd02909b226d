// A .mpu extraction under a process killed with SIGKILL: a child extracts a large .mpu slowly,
// the test kills it while its .part grows, and the next extraction of the same .mpu removes what
// the killed one left and finishes. The killed run's flock died with it; nothing else marks the
// file as abandoned.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "engine/core/Log.h"
#include "support/TempDir.h"
#include "video/MpuExtraction.h"

namespace {

namespace fs = std::filesystem;
using UXManager::MpuExtraction;
using namespace std::chrono_literals;

constexpr const char* kMpuVariable = "FAULT_EXTRACTION_MPU";
constexpr uint64_t kTailBytes = uint64_t{256} << 20;  // a hole: no disk is used until copied

std::vector<fs::path> Parts(const fs::path& folder) {
  std::vector<fs::path> parts;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".part") {
      parts.push_back(entry.path());
    }
  }
  return parts;
}

// The child: extracts the .mpu, slowed to some 20 ms per 8 MiB so it is still at work when it
// is killed (its result is never reached).
TEST(ExtractionKillChild, Run) {
  std::string mpu = fault_test::Env(kMpuVariable);
  if (mpu.empty()) {
    GTEST_SKIP() << "runs only as the child process of ExtractionKillTest";
  }
  MpuExtraction::Run(mpu, [] {
    std::this_thread::sleep_for(20ms);
    return false;
  });
}

TEST(ExtractionKillTest, ThePartOfAKilledExtractionIsRemovedByTheNextOne) {
  RecordProperty("tried", "SIGKILL while a 256 MiB extraction writes its .part");
  testing_support::TempDir temp;
  testing_support::TempDir cacheHome;
  setenv("XDG_CACHE_HOME", cacheHome.path().c_str(), 1);
  const fs::path mpu = temp / "episode.mpu";
  { std::ofstream(mpu, std::ios::binary) << std::string(512, 'H'); }
  fs::resize_file(mpu, 512 + kTailBytes);

  pid_t child = fault_test::StartChild("ExtractionKillChild.Run", {std::string(kMpuVariable) + "=" + mpu.string()},
                                       {.quiet = true});
  ASSERT_GT(child, 0);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (Parts(temp.path()).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(50ms);  // a few chunks into it
  kill(child, SIGKILL);
  EXPECT_EQ(fault_test::WaitChild(child), 128 + SIGKILL);
  std::vector<fs::path> left = Parts(temp.path());
  ASSERT_EQ(left.size(), 1u) << "the killed extraction left its .part";
  EXPECT_GT(fs::file_size(left[0]), 0u);

  engine::LogCapture log;
  MpuExtraction::Result result = MpuExtraction::Run(mpu, nullptr);
  ASSERT_EQ(result.outcome, MpuExtraction::Outcome::Extracted);
  EXPECT_EQ(result.path, temp / "episode.mp4");
  EXPECT_EQ(fs::file_size(result.path), kTailBytes);
  EXPECT_TRUE(log.Contains("removed an unfinished extraction: " + left[0].string()));
  EXPECT_TRUE(Parts(temp.path()).empty());
}

}  // namespace
