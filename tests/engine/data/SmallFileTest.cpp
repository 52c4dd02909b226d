// The bounded reader against what a hostile path can be: a FIFO nobody writes (which would
// block a plain open() for ever), devices that never end or never answer, a folder, a socket, a
// sparse file far over the cap (which costs no disk, so any user can make one), and the sizes
// right at the cap.

#include "engine/data/SmallFile.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::SmallFileError;
using engine::SmallFileKind;

// Checks that ReadSmallFile returns whole files up to a cap and gives both an error code and an
// exact message for what it refuses. Files are made in a temporary folder per test; the refusals
// run from one table, whose rows create their path just before it is read. The stream here is a
// temporary, closed at the end of the statement, so the bytes are on file before a reader opens
// it.
void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The name ends up in the too-large message ("a test file may hold"), and the cap is inclusive: 16
// bytes are read, 17 are refused.
constexpr SmallFileKind kTiny{"test file", 16};

TEST(SmallFile, RefusesEveryKindButARegularFileAndEveryFileOverTheCap) {
  testing_support::TempDir dir;
  struct Case {
    const char* name;
    // Called in the loop below, not while the table is built; the lambdas hold `dir` by reference,
    // so it must outlive the table.
    std::function<fs::path()> make;
    SmallFileError error;
    const char* message;
  };
  // A path below a plain file counts as Missing too, with the system's own wording. The sparse row
  // writes the file first because resize_file needs an existing one; 8ull << 30 is 8 GiB, which
  // would overflow a 32-bit int.
  const Case cases[] = {
      {"missing", [&] { return dir / "missing"; }, SmallFileError::Missing, "No such file or directory"},
      {"under a file", [&] { WriteFile(dir / "plain", "x"); return dir / "plain" / "below"; }, SmallFileError::Missing,
       "Not a directory"},
      {"FIFO", [&] { mkfifo((dir / "fifo").c_str(), 0600); return dir / "fifo"; }, SmallFileError::NotRegular,
       "it is a FIFO, not a regular file"},
      {"/dev/zero", [] { return fs::path("/dev/zero"); }, SmallFileError::NotRegular,
       "it is a character device, not a regular file"},
      {"folder", [&] { return dir.path(); }, SmallFileError::NotRegular, "it is a folder, not a regular file"},
      {"socket",
       [&] {
         fs::path path = dir / "socket";
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The address was zeroed and the last byte is left alone, so the path stays terminated.
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         // bind is what creates the socket's entry in the folder; nothing has to listen on it.
         EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         return path;
       },
       SmallFileError::NotRegular, "it is a socket, not a regular file"},
      {"sparse 8 GiB", [&] { WriteFile(dir / "sparse", "{}"); fs::resize_file(dir / "sparse", 8ull << 30); return dir / "sparse"; },
       SmallFileError::TooLarge, "it holds 8 GiB, more than the 16 bytes a test file may hold"},
      {"a byte over", [&] { WriteFile(dir / "17", std::string(17, 'x')); return dir / "17"; }, SmallFileError::TooLarge,
       "it holds 17 bytes, more than the 16 bytes a test file may hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, so the expected code must come from this read and not from the row
    // before.
    SmallFileError why = SmallFileError::None;
    auto read = engine::ReadSmallFile(c.make(), kTiny, &why);
    // Stops the test here, since error() below has a meaning only after a failed read.
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(why, c.error);
    EXPECT_EQ(read.error(), c.message);
  }
}

TEST(SmallFile, ReadsAFileUpToItsCapWholeAndFilesThatDoNotKnowTheirSize) {
  testing_support::TempDir dir;
  const std::string bytes = "0123456789abcd\0f";
  WriteFile(dir / "16", std::string(bytes.data(), 16));
  WriteFile(dir / "empty", "");
  // Starts as an error on purpose: a successful read has to set it back to None.
  SmallFileError why = SmallFileError::Missing;
  EXPECT_EQ(engine::ReadSmallFile(dir / "16", kTiny, &why).value(), std::string(bytes.data(), 16));
  EXPECT_EQ(why, SmallFileError::None);
  EXPECT_EQ(engine::ReadSmallFile(dir / "empty", kTiny).value(), "");
  fs::create_symlink(dir / "16", dir / "link");
  EXPECT_EQ(engine::ReadSmallFile(dir / "link", kTiny).value().size(), 16u) << "a link to a regular file is one";
  // /proc files report a size of 0 and are read to their end.
  EXPECT_EQ(engine::ReadSmallFile("/proc/self/comm", engine::kSystemInfoFile).value().back(), '\n');
}

TEST(SmallFile, AFileOfNoReadPermissionIsUnreadable) {
  testing_support::TempDir dir;
  WriteFile(dir / "secret", "x");
  fs::permissions(dir / "secret", fs::perms::none);
  // Root passes this check despite the cleared mode bits and would read the file, so the refusal
  // cannot be tested there.
  if (access((dir / "secret").c_str(), R_OK) == 0) {
    GTEST_SKIP() << "this user reads files without read permission (root)";
  }
  SmallFileError why = SmallFileError::None;
  auto read = engine::ReadSmallFile(dir / "secret", kTiny, &why);
  EXPECT_EQ(why, SmallFileError::Unreadable);
  EXPECT_EQ(read.error(), "Permission denied");
}

}  // namespace
