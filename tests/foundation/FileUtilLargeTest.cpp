// FileUtil's large-file paths (sliced parallel reads, deferred release of a replaced file).
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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

}  // namespace
