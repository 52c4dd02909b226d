// FileUtil's large-file paths (sliced parallel reads, deferred release of a replaced file) and
// CopyFrom's chunks, slices and buffer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "foundation/FileUtil.h"
#include "support/TempDir.h"

namespace {
namespace fs = std::filesystem;
using UXUtil::FileUtil;
using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t size, uint8_t salt) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>((i * 131) ^ (i >> 20) ^ salt);
  return b;
}

TEST(LargeFile, RoundTripsAtSizesAroundTheSliceEdges) {
  testing_support::TempDir dir;
  const size_t mib = size_t{1} << 20;
  for (size_t size : {64 * mib - 1, 64 * mib + 3, 100 * mib + 4097}) {
    SCOPED_TRACE(size);
    Bytes packed = Pattern(size + 512, static_cast<uint8_t>(size));
    std::string path = (dir.path() / "big.bin").string();
    engine::LogCapture log;
    ASSERT_TRUE(FileUtil::Save(path, packed, 512));
    EXPECT_EQ(fs::file_size(path), size);
    auto read = FileUtil::ReadBytes(path);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), size);
    EXPECT_TRUE(std::equal(read->begin(), read->end(), packed.begin() + 512));
    EXPECT_TRUE(log.Entries().empty());
  }
}

TEST(LargeFile, ReplacingALargeFileLeavesAnOpenReaderTheOldContent) {
  testing_support::TempDir dir;
  std::string path = (dir.path() / "clip.mp4").string();
  Bytes old = Pattern(size_t{80} << 20, 1);
  ASSERT_TRUE(FileUtil::Save(path, old));
  int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Bytes fresh = Pattern(size_t{90} << 20, 2);
  ASSERT_TRUE(FileUtil::Save(path, fresh));
  EXPECT_EQ(FileUtil::ReadBytes(path), fresh);
  Bytes seen(old.size());
  ASSERT_EQ(::pread(reader, seen.data(), seen.size(), 0), static_cast<ssize_t>(seen.size()));
  EXPECT_EQ(seen, old);
  ::close(reader);
  // Replacing large with small and a hard-linked large file: the other name keeps the old bytes.
  fs::create_hard_link(path, dir.path() / "link.mp4");
  ASSERT_TRUE(FileUtil::Save(path, std::string_view("small")));
  EXPECT_EQ(FileUtil::ReadString(path), "small");
  EXPECT_EQ(FileUtil::ReadBytes((dir.path() / "link.mp4").string()), fresh);
  // A symlink at the path is not removed: the save writes through it, as before.
  fs::create_symlink(dir.path() / "link.mp4", dir.path() / "sym.mp4");
  ASSERT_TRUE(FileUtil::Save((dir.path() / "sym.mp4").string(), std::string_view("through")));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "sym.mp4"));
  EXPECT_EQ(FileUtil::ReadString((dir.path() / "link.mp4").string()), "through");
}

TEST(LargeFile, AReadDuringASaveSeesTheOldFileNoFileOrTheWholeNewOneNeverAPart) {
  testing_support::TempDir dir;
  std::string path = (dir.path() / "saved.bin").string();
  // Two contents of different lengths, each byte telling which one it belongs to.
  const Bytes first(size_t{48} << 20, 0x11);
  const Bytes second(size_t{40} << 20, 0x22);
  ASSERT_TRUE(FileUtil::Save(path, first));
  std::atomic<bool> saving{true};
  std::atomic<int> saves{0};
  std::thread saver([&] {
    for (int round = 0; round < 12; ++round) {
      EXPECT_TRUE(FileUtil::Save(path, round % 2 ? first : second));
      ++saves;
    }
    saving = false;
  });
  int reads = 0;
  int whole = 0;
  engine::LogCapture log;  // reads that meet the save's lock or no file fail, logged; that is fine
  while (saving || reads == 0) {
    std::optional<Bytes> read = FileUtil::ReadBytes(path);
    ++reads;
    if (read) {
      ASSERT_TRUE(*read == first || *read == second)
          << "read " << read->size() << " bytes during save " << saves << ", a part of a file";
      ++whole;
    }
  }
  saver.join();
  RecordProperty("reads", std::to_string(reads) + " during 12 saves, " + std::to_string(whole) + " whole");
  EXPECT_GT(whole, 0);
}

std::string ReadAll(const fs::path& path) {
  std::string bytes(static_cast<size_t>(fs::file_size(path)), '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// A folder on another file system than the temporary folder, or none. The kernel copies only
// within one file system here, so a source there goes through CopyFrom's own buffer.
class OtherFileSystemFolder {
 public:
  explicit OtherFileSystemFolder(const fs::path& near) {
    struct stat here {}, there {};
    char name[] = "/dev/shm/fileutil-XXXXXX";
    if (::stat(near.c_str(), &here) == 0 && ::stat("/dev/shm", &there) == 0 && here.st_dev != there.st_dev &&
        ::mkdtemp(name)) {
      _path = name;
    }
  }
  ~OtherFileSystemFolder() {
    std::error_code ignored;
    if (!_path.empty()) {
      fs::remove_all(_path, ignored);
    }
  }
  const fs::path& path() const { return _path; }

 private:
  fs::path _path;
};

TEST(LargeFile, CopyFromWritesExactlyTheBytesAfterTheOffsetAtChunkAndSliceEdges) {
  testing_support::TempDir dir;
  OtherFileSystemFolder other(dir.path());
  const size_t mib = size_t{1} << 20;
  const size_t buffer = 8 * mib;  // the copy's own buffer
  // Below 64 MiB one thread copies; from there on two, each its slice, and past 128 MiB each
  // slice takes more than one call of the kernel's copy (64 MiB at a time).
  struct Case {
    bool otherFileSystem;
    size_t copied;  // bytes after the 512-byte header
  };
  const Case cases[] = {
      {false, 0}, {false, 1000}, {false, buffer}, {false, buffer + 12345}, {false, 130 * mib + 4097},
      {true, 0},  {true, buffer},  {true, buffer + 12345},  {true, 64 * mib + 4097},
  };
  const Bytes longest = Pattern(512 + 130 * mib + 4097, 7);
  for (const Case& c : cases) {
    if (c.otherFileSystem && other.path().empty()) {
      continue;  // no second file system here: the kernel copies every case
    }
    const fs::path source = (c.otherFileSystem ? other.path() : dir.path()) / "contents.mpu";
    SCOPED_TRACE(source.string() + ", " + std::to_string(c.copied) + " bytes after the header");
    std::string_view packed(reinterpret_cast<const char*>(longest.data()), 512 + c.copied);
    std::ofstream(source, std::ios::binary | std::ios::trunc) << packed;
    const std::string destination = (dir.path() / "contents.mp4").string();
    std::ofstream(destination) << "an older file in the way of the copy";
    engine::LogCapture log;
    ASSERT_EQ(FileUtil::CopyFrom(source.string(), 512, destination), UXUtil::CopyOutcome::Copied);
    EXPECT_EQ(fs::file_size(destination), c.copied);
    EXPECT_TRUE(ReadAll(destination) == packed.substr(512));
    EXPECT_TRUE(ReadAll(source) == packed) << "the source is left as it was";
    EXPECT_TRUE(log.Entries().empty());
  }
}

}  // namespace
