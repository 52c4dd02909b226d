// Tail copies under their limits: a byte cap, the free space that must stay, a cancel from
// another thread, sources that are not regular files or may not be written, and a destination
// that must be made fresh. Every refusal comes before anything is written, and an exclusive copy
// that does not finish leaves no file behind.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/data/FileCopy.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::TailCopyOptions;
using engine::TailCopyStatus;

// The stream is a temporary, so it is flushed and closed when this returns. An existing file is
// replaced.
void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string Read(const fs::path& file) {
  // A file that cannot be opened gives an empty string, just as an empty file does.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FileCopyTest, RefusalsComeBeforeAnythingIsWritten) {
  testing_support::TempDir temp;
  // The copies start at offset 512, so the H bytes are skipped and the tail is 8 bytes long, one
  // more than the cap of 7 in the first case.
  Write(temp / "source.mpu", std::string(512, 'H') + "the tail");
  const fs::path fifo = temp / "fifo.mpu";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    fs::path source;
    TailCopyOptions options;
    TailCopyStatus status;
    std::string message;  // part of it
  };
  // Half of the 64-bit range is more free space than a disk can offer, so the second case does not
  // depend on the machine. The last case leaves its message open, since an empty text is found in
  // any string.
  const Case cases[] = {
      {"over the byte cap", temp / "source.mpu", {.maxBytes = 7}, TailCopyStatus::TooLarge,
       "cannot copy 8 bytes from " + (temp / "source.mpu").string()},
      {"less free than must stay", temp / "source.mpu", {.keepFree = UINT64_MAX / 2}, TailCopyStatus::NoSpace,
       "must stay free"},
      {"a FIFO, never waited on", fifo, {}, TailCopyStatus::ReadFailed, "not a regular file but a FIFO"},
      {"a missing source", temp / "missing.mpu", {}, TailCopyStatus::Missing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::TailCopyResult result = engine::CopyFileTail(c.source, 512, temp / "out.mp4", c.options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
    EXPECT_FALSE(fs::exists(temp / "out.mp4"));
  }
}

TEST(FileCopyTest, AnExclusiveCopyNeverReplacesAFileAndLeavesNothingWhenCancelled) {
  testing_support::TempDir temp;
  const fs::path source = temp / "source.mpu";
  Write(source, std::string(512, 'H'));
  fs::resize_file(source, 512 + (uint64_t{64} << 20));  // eight chunks of a hole
  Write(temp / "taken.mp4", "somebody's");
  // The destination exists, so an exclusive copy must fail at creating it; the content is read
  // back to show that it was not truncated first.
  engine::TailCopyResult taken = engine::CopyFileTail(source, 512, temp / "taken.mp4", {.exclusive = true});
  EXPECT_EQ(taken.status, TailCopyStatus::CreateFailed);
  EXPECT_EQ(Read(temp / "taken.mp4"), "somebody's");

  std::atomic<int> polls{0};
  // The first three polls answer no and the fourth yes, so the cancel comes after the copy has
  // polled a few times, not at its start.
  TailCopyOptions cancelling{.cancelled = [&] { return ++polls > 3; }, .exclusive = true};
  engine::TailCopyResult cancelled = engine::CopyFileTail(source, 512, temp / "fresh.mp4", cancelling);
  EXPECT_EQ(cancelled.status, TailCopyStatus::Cancelled);
  EXPECT_FALSE(fs::exists(temp / "fresh.mp4"));

  // This exclusive copy to the same name also shows that the cancelled one left it free. The size
  // is 64 MiB, the source without its first 512 bytes.
  engine::TailCopyResult whole = engine::CopyFileTail(source, 512, temp / "fresh.mp4", {.exclusive = true});
  EXPECT_EQ(whole.status, TailCopyStatus::Copied) << whole.message;
  EXPECT_EQ(fs::file_size(temp / "fresh.mp4"), uint64_t{64} << 20);
}

TEST(FileCopyTest, ASourceThisProcessMayNotWriteIsCopiedWithoutALockAndAWritableHeldOneIsRefused) {
  testing_support::TempDir temp;
  const fs::path source = temp / "source.mpu";
  Write(source, std::string(512, 'H') + "tail");
  int holder = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // A flock lock belongs to the open file description, so one taken through holder also stands
  // against another open of the file in the same process. LOCK_EX works on a read-only descriptor.
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // another handle is at work on it
  engine::TailCopyResult held = engine::CopyFileTail(source, 512, temp / "a.mp4", {});
  EXPECT_EQ(held.status, TailCopyStatus::ReadFailed);
  EXPECT_NE(held.message.find("file is in use"), std::string::npos) << held.message;
  ::close(holder);

  fs::permissions(source, fs::perms::owner_read);
  // For root, access reports write permission whatever the mode says, so the read-only case cannot
  // be set up and the rest is skipped.
  if (::access(source.c_str(), W_OK) == 0) {
    GTEST_SKIP() << "this user may write any file";
  }
  holder = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // no lock is asked for, so none can be refused
  engine::TailCopyResult readOnly = engine::CopyFileTail(source, 512, temp / "b.mp4", {});
  EXPECT_EQ(readOnly.status, TailCopyStatus::Copied) << readOnly.message;
  EXPECT_EQ(Read(temp / "b.mp4"), "tail");
  ::close(holder);
}

TEST(FileCopyTest, AbandonedFilesGoAndHeldOnesStay) {
  testing_support::TempDir temp;
  Write(temp / "a.part", "dead writer");
  Write(temp / "b.part", "live writer");
  Write(temp / "c.keep", "not matched");
  int holder = ::open((temp / "b.part").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  // The predicate picks by name and the lock decides: a.part is unlocked and goes, b.part is
  // locked through holder and stays. The result lists the paths that were removed.
  auto removed = engine::RemoveAbandonedFiles(temp.path(), [](const std::string& name) {
    return name.ends_with(".part");
  });
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0], temp / "a.part");
  EXPECT_TRUE(fs::exists(temp / "b.part"));
  EXPECT_TRUE(fs::exists(temp / "c.keep"));
  ::close(holder);
}

}  // namespace
