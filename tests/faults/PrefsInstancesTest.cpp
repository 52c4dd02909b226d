// Live processes sharing one preference file, as instances of the app started together do:
// each child opens the store, waits until all are open, claims the first-launch flag and writes
// keys of its own. Exactly one claims the flag, no write fails, and the file ends up with every
// child's keys. And a process that opens the store while another writes in a loop never takes
// the writer's temporary file for one left by a crash.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "engine/data/PlayerPrefs.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;

constexpr const char* kFileVariable = "FAULT_INSTANCE_FILE";
constexpr const char* kNumberVariable = "FAULT_INSTANCE_NUMBER";
constexpr const char* kStartVariable = "FAULT_INSTANCE_START";  // a pipe that closes when all may go
constexpr const char* kWritesVariable = "FAULT_INSTANCE_WRITES";
constexpr int kClaimed = 10, kNotClaimed = 11;  // exit codes of a child that wrote everything
constexpr int kInstances = 4;

// Blocks until the parent closes the start pipe (at most 60 s).
void WaitForStart(int fd) {
  pollfd ready{fd, POLLIN, 0};
  poll(&ready, 1, 60000);
}

TEST(PrefsInstanceChild, Run) {
  std::string file = fault_test::Env(kFileVariable);
  if (file.empty()) {
    GTEST_SKIP() << "runs only as a child process of PrefsInstancesTest";
  }
  const std::string number = fault_test::Env(kNumberVariable);
  const int writes = std::stoi(fault_test::Env(kWritesVariable));
  PlayerPrefs::Open(file);
  if (std::string start = fault_test::Env(kStartVariable); !start.empty()) {
    WaitForStart(std::stoi(start));
  }
  bool claimed = PlayerPrefs::CreateInt("app_start", 1);
  for (int i = 0; i < writes; ++i) {
    // 0 to 20 KiB, so that each write takes a while and the writes of the children overlap.
    ASSERT_TRUE(PlayerPrefs::SetString("child-" + number, std::string(size_t(i * 4099 % 20000), char('a' + i % 26))));
  }
  ASSERT_TRUE(PlayerPrefs::SetInt("child-" + number + "-done", writes));
  std::exit(claimed ? kClaimed : kNotClaimed);
}

TEST(PrefsInstancesTest, InstancesStartedTogetherClaimTheFirstLaunchOnceAndKeepEachOthersWrites) {
  RecordProperty("tried", std::to_string(kInstances) + " processes opening one store at once, 40 writes each");
  testing_support::TempDir temp;
  const fs::path file = temp / "prefs.json";
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  fcntl(start[1], F_SETFD, FD_CLOEXEC);  // only the parent may hold the writing end
  std::vector<pid_t> children;
  for (int n = 0; n < kInstances; ++n) {
    children.push_back(fault_test::StartChild(
        "PrefsInstanceChild.Run",
        {std::string(kFileVariable) + "=" + file.string(), std::string(kNumberVariable) + "=" + std::to_string(n),
         std::string(kStartVariable) + "=" + std::to_string(start[0]), std::string(kWritesVariable) + "=40"},
        {.quiet = true}));
  }
  close(start[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let them all open the store first
  close(start[1]);
  int claimed = 0;
  for (pid_t child : children) {
    int exit = fault_test::WaitChild(child);
    ASSERT_TRUE(exit == kClaimed || exit == kNotClaimed) << "a child failed a write (exit " << exit << ")";
    claimed += exit == kClaimed ? 1 : 0;
  }
  EXPECT_EQ(claimed, 1) << "the first launch is reported by one instance";
  std::ifstream in(file);
  nlohmann::json stored = nlohmann::json::parse(in);
  EXPECT_EQ(stored["app_start"], 1);
  for (int n = 0; n < kInstances; ++n) {
    EXPECT_EQ(stored["child-" + std::to_string(n) + "-done"], 40) << "child " << n << "'s last write was kept";
  }
  RecordProperty("claimed", claimed);
}

TEST(PrefsInstancesTest, OpeningTheStoreWhileAnotherProcessWritesNeverRemovesItsTemporaryFile) {
  RecordProperty("tried", "a process opening the store in a loop while another writes 150 times");
  testing_support::TempDir temp;
  const fs::path file = temp / "prefs.json";
  pid_t writer = fault_test::StartChild(
      "PrefsInstanceChild.Run",
      {std::string(kFileVariable) + "=" + file.string(), std::string(kNumberVariable) + "=0",
       std::string(kWritesVariable) + "=150"},
      {.quiet = true});
  ASSERT_GT(writer, 0);
  int opens = 0;
  int status = 0;
  while (waitpid(writer, &status, WNOHANG) == 0) {
    PlayerPrefs::Open(file);  // removes the unfinished writes of dead writers only
    ++opens;
    // As often as instances could start, not a loop that holds the lock all the time: the
    // writer polls for it and would starve on a loaded machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  PlayerPrefs::Close();
  int exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  EXPECT_TRUE(exit == kClaimed || exit == kNotClaimed) << "a write of the live writer failed (exit " << exit << ")";
  RecordProperty("opens_during_writes", opens);
}

}  // namespace
