// The preference file under a process killed with SIGKILL while it writes: a child writes one
// value in a loop, the test kills it at a random moment, reads the file back, and starts the
// next child from what the file holds. Every round the file holds either the last value the
// child saw written or the one it was writing, whole, never a damaged file; and the store
// opens cleanly, without unfinished writes of the killed children piling up beside it.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "engine/core/Log.h"
#include "engine/data/PlayerPrefs.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using namespace std::chrono_literals;

constexpr const char* kFileVariable = "FAULT_PREFS_FILE";
constexpr const char* kPipeVariable = "FAULT_PREFS_PIPE";
constexpr const char* kKey = "state";
constexpr int kRounds = 120;
// For all rounds; a slow or busy machine runs fewer, at least kMinRounds. Each round starts a
// sanitizer-built child, 0.2 s when idle and several times that on a loaded machine, so the
// floor is set well below what the limit allows there: it checks that the rounds ran, not speed.
constexpr auto kTimeLimit = 90s;
constexpr int kMinRounds = 30;
constexpr int kMaxDelayMicroseconds = 20000;  // after the child's first write

// The value written for step `n`: its number and a body whose length changes every step
// (0 to 19 KiB), so a torn or mixed file could not pass for a whole one.
std::string StateText(long n) {
  return std::to_string(n) + ":" + std::string(static_cast<size_t>(n * 7919 % 20000), char('a' + n % 26));
}

// The step a stored value is for; none when the value is not one StateText wrote.
std::optional<long> StepOf(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) {
    return std::nullopt;
  }
  long n = std::stol(text.substr(0, colon));
  return StateText(n) == text ? std::optional<long>(n) : std::nullopt;
}

// The child: continues from what the file holds and writes the next step for ever, telling
// the parent each step once it is stored.
TEST(PrefsKillChild, Run) {
  std::string file = fault_test::Env(kFileVariable);
  if (file.empty()) {
    GTEST_SKIP() << "runs only as the child process of PrefsKillTest";
  }
  int pipe = std::stoi(fault_test::Env(kPipeVariable));
  PlayerPrefs::Open(file);
  long n = StepOf(PlayerPrefs::GetString(kKey, "0:")).value_or(0);
  for (;;) {
    ++n;
    ASSERT_TRUE(PlayerPrefs::SetString(kKey, StateText(n)));
    std::string line = std::to_string(n) + "\n";
    ASSERT_EQ(write(pipe, line.data(), line.size()), ssize_t(line.size()));
  }
}

// Reads the child's reports; the last step it reported as stored, or none before the first.
class Reports {
 public:
  explicit Reports(int fd) : _fd(fd) {}
  // Waits up to `limit` for the first report.
  bool WaitFirst(std::chrono::milliseconds limit) {
    pollfd ready{_fd, POLLIN, 0};
    return poll(&ready, 1, int(limit.count())) == 1 && Drain();
  }
  // Reads what is left once the child is gone.
  void DrainToEnd() {
    while (Drain()) {
    }
  }
  std::optional<long> last() const { return _last; }

 private:
  bool Drain() {
    char buffer[4096];
    ssize_t got = read(_fd, buffer, sizeof buffer);
    if (got <= 0) {
      return false;
    }
    _pending.append(buffer, size_t(got));
    for (size_t end; (end = _pending.find('\n')) != std::string::npos; _pending.erase(0, end + 1)) {
      _last = std::stol(_pending.substr(0, end));
    }
    return true;
  }
  int _fd;
  std::string _pending;
  std::optional<long> _last;
};

// Temporary files of the atomic write ("<file>.tmp-" and six characters) beside `file`.
size_t UnfinishedWrites(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".tmp-";
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    std::string name = entry.path().filename().string();
    count += name.starts_with(prefix) && name.size() == prefix.size() + 6 ? 1 : 0;
  }
  return count;
}

TEST(PrefsKillTest, KilledAtRandomMomentsWhileWritingTheFileHoldsTheOldOrTheNewValueWhole) {
  RecordProperty("tried", "SIGKILL 0-20 ms into a child writing the file, " + std::to_string(kRounds) + " rounds");
  testing_support::TempDir temp;
  const fs::path file = temp / "prefs.json";
  const unsigned seed = ::testing::UnitTest::GetInstance()->random_seed() + 20240611u;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, kMaxDelayMicroseconds);
  SCOPED_TRACE("seed " + std::to_string(seed));

  // Files beside the store that are not unfinished writes of it, and must survive every Open.
  const std::vector<std::string> neighbours = {"prefs.json.damaged-20240101T000000Z", "prefs.json.tmp-short",
                                               "other.json.tmp-AbC123"};
  for (const std::string& name : neighbours) {
    std::ofstream(temp / name) << "keep";
  }

  long stored = 0;  // the step the file held after the last round
  int rounds = 0, newValue = 0, leftovers = 0;
  auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  for (; rounds < kRounds && std::chrono::steady_clock::now() < deadline; ++rounds) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fault_test::StartChild(
        "PrefsKillChild.Run", {std::string(kFileVariable) + "=" + file.string(), std::string(kPipeVariable) + "=" + std::to_string(fds[1])},
        {.quiet = true});
    ASSERT_GT(child, 0);
    close(fds[1]);
    Reports reports(fds[0]);
    bool running = reports.WaitFirst(20s);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(child, SIGKILL);
    int exit = fault_test::WaitChild(child);
    reports.DrainToEnd();
    close(fds[0]);
    ASSERT_TRUE(running) << "round " << rounds << ": the child never wrote (exit " << exit << ")";
    ASSERT_EQ(exit, 128 + SIGKILL) << "round " << rounds << ": the child ended by itself";

    leftovers += int(UnfinishedWrites(file));
    engine::LogCapture log;
    PlayerPrefs::Open(file);
    std::optional<long> step = StepOf(PlayerPrefs::GetString(kKey));
    PlayerPrefs::Close();
    for (const engine::LogEntry& entry : log.Entries()) {
      ASSERT_EQ(entry.level, engine::LogLevel::Info) << "round " << rounds << ": " << entry.text;
    }
    ASSERT_TRUE(step.has_value()) << "round " << rounds << ": the stored value is not a whole one";
    long last = reports.last().value();
    ASSERT_TRUE(*step == last || *step == last + 1)
        << "round " << rounds << ": the file holds step " << *step << ", the child last stored " << last;
    ASSERT_GT(*step, stored) << "round " << rounds << ": a step was lost";
    newValue += *step == last + 1 ? 1 : 0;
    stored = *step;
    ASSERT_EQ(UnfinishedWrites(file), 0u) << "round " << rounds << ": Open leaves unfinished writes behind";
  }
  EXPECT_GE(rounds, kMinRounds) << "too slow: the time limit ended the rounds";
  for (const std::string& name : neighbours) {
    EXPECT_TRUE(fs::exists(temp / name)) << name << " was removed";
  }
  RecordProperty("rounds", rounds);
  RecordProperty("killed_after_rename", newValue);
  RecordProperty("unfinished_writes_found", leftovers);
}

}  // namespace
