/*
 * Tests the file helpers for replacing a file whole, reading it whole and moving it out of the
 * way. Each test works in a temporary folder of its own, and a separate stream reader checks what
 * is on disk, so that the helpers do not vouch for each other.
 */
#include "engine/data/FileIo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(FileIo, AtomicWriteReplacesTheWholeFileAndLeavesNothingElse) {
  testing_support::TempDir dir;
  fs::path file = dir / "a" / "b" / "store.json";
  ASSERT_TRUE(engine::WriteFileAtomically(file, std::string(100000, 'x')).ok());
  // Much shorter than the first write, so bytes left over from it would show.
  ASSERT_TRUE(engine::WriteFileAtomically(file, "short").ok());
  EXPECT_EQ(ReadFile(file), "short");
  // One entry in the folder means that no temporary file stayed behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
  EXPECT_EQ(engine::ReadWholeFile(file).value(), "short");
}

TEST(FileIo, ReadWholeFileReportsTheOsError) {
  testing_support::TempDir dir;
  int error = 0;
  auto missing = engine::ReadWholeFile(dir / "absent", &error);
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
  // The error number lets a caller tell a missing file from other failures without comparing text.
  EXPECT_EQ(error, ENOENT);
  auto folder = engine::ReadWholeFile(dir.path(), &error);
  EXPECT_EQ(folder.error(), "Is a directory");
}

TEST(FileIo, MoveAsideNeverReplacesAnExistingFile) {
  testing_support::TempDir dir;
  fs::path file = dir / "store.json";
  for (std::string content : {"one", "two", "three"}) {
    std::ofstream(file) << content;
    auto moved = engine::MoveAside(file, "old");
    ASSERT_TRUE(moved.ok()) << moved.error();
  }
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(ReadFile(dir / "store.json.old"), "one");
  EXPECT_EQ(ReadFile(dir / "store.json.old-2"), "two");
  EXPECT_EQ(ReadFile(dir / "store.json.old-3"), "three");

  auto absent = engine::MoveAside(file, "old");
  ASSERT_FALSE(absent.ok());
  EXPECT_NE(absent.error().find("No such file or directory"), std::string::npos) << absent.error();
}

}  // namespace
