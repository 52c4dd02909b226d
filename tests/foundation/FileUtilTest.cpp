/*
 * Runs the static calls of FileUtil against real files in a temporary folder and checks three
 * things: the returned or called-back result, the bytes left on disk, and the captured log lines.
 * Raw stream helpers set files up and read them back, so saving and reading are judged
 * independently of each other. Immediate, callback and background forms are covered; a background
 * test hands its result from the worker to the test thread through a promise. Failures are made
 * with plain POSIX means such as locks, permissions, sparse files and folders standing where a
 * file is expected.
 */
#include "foundation/FileUtil.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using UXUtil::FileUtil;
using Bytes = std::vector<uint8_t>;

// Upper bound for waiting on a background callback. A callback that never comes then fails the
// test instead of hanging it.
constexpr auto kWait = std::chrono::seconds(10);

void WriteRaw(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadRaw(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  std::error_code error;
  bytes.resize(static_cast<size_t>(fs::file_size(path, error)));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Trims the buffer to what was really read, so a short read shows as a shorter string and not as
  // trailing zero bytes.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Fills a buffer with a pattern in which a shifted copy shows up: neighbours differ by 7 modulo
// 256, and the sequence repeats only after 256 bytes. Index 37, for example, holds 259 - 256 = 3.
Bytes Counting(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>(i * 7);
  }
  return bytes;
}

// Built from iterators, not from a C string, so zero bytes in the content are kept.
std::string AsString(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// One callback call as seen by a test: the flag, the content as text, the thread it ran on.
struct Call {
  bool ok = false;
  // No value means the callback got no content, which is a different result from an empty string.
  std::optional<std::string> content;
  bool onWorker = false;
};

// GoogleTest builds a new fixture for each test, so every test has its own TempDir member and
// short names such as "t.txt" can be used again.
class FileUtilTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (dir / name).string(); }

  testing_support::TempDir dir;
};

// ---------------------------------------------------------------------------------------------
// Saving

TEST_F(FileUtilTest, SaveWritesTheBytesAfterTheOffsetAndRefusesBadOffsetsUntouched) {
  struct Case {
    int32_t offset;
    bool written;
  };
  // The boundary is the size itself: 512 of 512 bytes is accepted and writes an empty file, while
  // 513 is refused. The two extreme values would expose arithmetic that overflows or drops the
  // sign.
  const Case cases[] = {{0, true}, {100, true}, {512, true}, {513, false}, {-1, false},
                        {INT32_MIN, false}, {INT32_MAX, false}};
  const Bytes data = Counting(512);
  for (const Case& c : cases) {
    for (bool withCallback : {false, true}) {
      SCOPED_TRACE("offset " + std::to_string(c.offset) + (withCallback ? " callback" : " immediate"));
      const std::string path = At("out.bin");
      // Put back before each run. A refused save must leave this text alone and an accepted one
      // must replace it, so neither outcome can be mistaken for the result of the run before.
      WriteRaw(path, "previous");
      // A new capture per run keeps the error lines of earlier cases out of the counts below.
      engine::LogCapture log;
      bool result = false;
      if (withCallback) {
        // The callback form must finish before it returns: result is a local captured by reference
        // and is checked straight after the call.
        FileUtil::SaveWithCallback(path, data, [&](bool ok) { result = ok; }, c.offset);
      } else {
        result = FileUtil::Save(path, data, c.offset);
      }
      EXPECT_EQ(result, c.written);
      if (c.written) {
        // The subspan is taken only for accepted offsets, since a negative or too large one would
        // be undefined behaviour here. Offset 100 leaves 412 bytes, offset 512 leaves none.
        EXPECT_EQ(ReadRaw(path), AsString(std::span(data).subspan(c.offset)));
        EXPECT_TRUE(log.Entries().empty());
      } else {
        EXPECT_EQ(ReadRaw(path), "previous");  // a refused save loses nothing
        EXPECT_EQ(log.Count(engine::LogLevel::Error,
                            "std::out_of_range: offset " + std::to_string(c.offset) +
                                " is outside the data's 512 bytes"),
                  1u);
      }
    }
  }
}

TEST_F(FileUtilTest, SaveCreatesMissingFoldersAndReplacesAnExistingFile) {
  const std::string path = At("a/b/c/clip.mp4");
  ASSERT_TRUE(FileUtil::Save(path, Bytes(300, 0xAB)));
  EXPECT_EQ(fs::file_size(path), 300u);

  // Five bytes over a file of 300: if the save did not truncate, 295 old bytes would follow the
  // new text.
  ASSERT_TRUE(FileUtil::Save(path, std::string_view("short")));
  EXPECT_EQ(ReadRaw(path), "short");
}

TEST_F(FileUtilTest, LargeFileRoundTripsPastItsHeader) {
  // Large enough for the prepared-buffer path, and an odd length so no end is page-aligned.
  const Bytes packed = Counting((size_t{24} << 20) + 3);
  ASSERT_TRUE(FileUtil::Save(At("big.mp4"), packed, 512));
  auto read = FileUtil::ReadBytes(At("big.mp4"));
  ASSERT_TRUE(read.has_value());
  // The form of std::equal with both ends also compares lengths, so a truncated or overlong read
  // fails here too. Of the 25165827 bytes packed, 25165315 should come back.
  EXPECT_TRUE(std::equal(read->begin(), read->end(), packed.begin() + 512, packed.end()));
  EXPECT_EQ(read->size(), packed.size() - 512);
}

TEST_F(FileUtilTest, SaveTextOffsetCountsUtf8Bytes) {
  // "토빅" is six bytes in UTF-8.
  ASSERT_TRUE(FileUtil::Save(At("t.txt"), std::string_view("토빅abc"), 6));
  EXPECT_EQ(ReadRaw(At("t.txt")), "abc");
}

// A save has two steps with different error handling. Making the parent folder may throw out of
// the immediate form, while a failure to open or write the file is logged and returned as false.
// The callback form turns both into a single call with false.
TEST_F(FileUtilTest, FolderStepThrowsWhileTheWriteItselfIsGuarded) {
  WriteRaw(At("plain"), "x");
  // "plain" is a regular file, so no folder can be made beneath it and the save fails before it
  // gets to opening the target.
  const std::string underAFile = At("plain/sub/out.bin");
  EXPECT_THROW(FileUtil::Save(underAFile, Bytes(4)), fs::filesystem_error);

  engine::LogCapture log;
  std::vector<bool> calls;
  FileUtil::SaveWithCallback(underAFile, Bytes(4), [&](bool ok) { calls.push_back(ok); });
  EXPECT_EQ(calls, std::vector<bool>{false});
  EXPECT_EQ(log.Entries().size(), 1u);

  // A folder at the path itself: the open fails inside the guarded part.
  fs::create_directory(At("folder"));
  // Drops the line logged by the callback form above, so the next check can only be met by the
  // failed open.
  log.Clear();
  EXPECT_FALSE(FileUtil::Save(At("folder"), Bytes(4)));
  EXPECT_TRUE(log.ContainsPart("cannot open file"));
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(FileUtilTest, MissingFileReadsAsNoneWithoutALogLine) {
  engine::LogCapture log;
  // The result is no value rather than empty content, so a caller can tell a missing file from an
  // empty one.
  EXPECT_EQ(FileUtil::ReadBytes(At("missing.bin")), std::nullopt);
  EXPECT_EQ(FileUtil::ReadString(At("missing.txt")), std::nullopt);
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(FileUtilTest, MissingFileCallsBackFalseOnAWorker) {
  engine::LogCapture log;
  // The callbacks run on other threads, so each hands its Call over through a promise. The future
  // gives the test thread both the wait and the memory ordering.
  std::promise<Call> bytesCall;
  std::promise<Call> textCall;
  FileUtil::ReadBytesAsync(At("missing.bin"), [&](bool ok, std::optional<Bytes> bytes) {
    // IsWorkerThread() is asked inside the callback because the answer concerns the thread that
    // runs it; asked after the wait, it would describe the test thread.
    bytesCall.set_value({ok, bytes ? std::optional(AsString(*bytes)) : std::nullopt,
                         engine::ThreadPool::Shared().IsWorkerThread()});
  });
  FileUtil::ReadStringAsync(At("missing.txt"), [&](bool ok, std::optional<std::string> text) {
    textCall.set_value({ok, text, engine::ThreadPool::Shared().IsWorkerThread()});
  });
  for (auto* promise : {&bytesCall, &textCall}) {
    auto future = promise->get_future();
    ASSERT_EQ(future.wait_for(kWait), std::future_status::ready);
    Call call = future.get();
    EXPECT_FALSE(call.ok);
    EXPECT_EQ(call.content, std::nullopt);
    EXPECT_TRUE(call.onWorker);
  }
  // Checked after both futures are ready, when the two reads have already called back.
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(FileUtilTest, ZeroByteFileReadsAsEmptyContent) {
  WriteRaw(At("empty"), "");
  // Compares with an engaged, empty value: a zero-byte file is a successful read, unlike the
  // missing file above.
  EXPECT_EQ(FileUtil::ReadBytes(At("empty")), Bytes{});
  EXPECT_EQ(FileUtil::ReadString(At("empty")), std::string());
}

TEST_F(FileUtilTest, TextRoundTripsWithoutAByteOrderMark) {
  // Mixes characters of one, two, three and four UTF-8 bytes with a line break, so a conversion of
  // either kind would change the text.
  const std::string text = "Tovik 토빅 — ünïcödé 🎬\nline two";
  ASSERT_TRUE(FileUtil::Save(At("t.txt"), std::string_view(text)));
  // The raw comparison is what shows that no byte-order mark was written; reading back through
  // FileUtil alone could hide one that is added and then stripped.
  EXPECT_EQ(ReadRaw(At("t.txt")), text);
  EXPECT_EQ(FileUtil::ReadString(At("t.txt")), text);
}

TEST_F(FileUtilTest, DecodingKeepsTheByteOrderMarkAndReplacesInvalidSequences) {
  // The UTF-8 form of U+FFFD, the replacement character.
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // A cut-off sequence that was valid so far becomes one replacement: E2 82 before "x" gives a
  // single one. Bytes that cannot belong together are replaced one by one: in E0 80 AF the 80 may
  // not follow E0, so there are three. The valid edges are U+007F, U+0080, U+D7FF, U+E000 and
  // U+10FFFF. Text placed right after a hex escape must not start with a hex digit, or the escape
  // would swallow it; h, x and z are fine.
  const Case cases[] = {
      {"byte-order mark", "\xEF\xBB\xBFhi", "\xEF\xBB\xBFhi"},
      {"valid edges", "\x7F\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF",
       "\x7F\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF"},
      {"lone continuation", "a\x80z", "a" + fffd + "z"},
      {"overlong two-byte", "\xC0\xAF", fffd + fffd},
      {"overlong three-byte", "\xE0\x80\xAF", fffd + fffd + fffd},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", fffd + fffd + fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"never valid bytes", "\xFE\xFF\xF5", fffd + fffd + fffd},
      {"truncated before text", "\xE2\x82x", fffd + "x"},
      {"truncated four-byte", "\xF0\x9F\x8Ex", fffd + "x"},
      {"truncated at end", "ok\xF0\x9F\x8E", "ok" + fffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRaw(At("t.txt"), c.bytes);
    EXPECT_EQ(FileUtil::ReadString(At("t.txt")), c.text);
    // The same file read as bytes comes back unchanged, so replacement belongs to the text form
    // alone.
    EXPECT_EQ(FileUtil::ReadBytes(At("t.txt")), Bytes(c.bytes.begin(), c.bytes.end()));
  }
}

TEST_F(FileUtilTest, FileHeldByAnotherHandleCannotBeRead) {
  const std::string path = At("held.bin");
  WriteRaw(path, "data");
  // A flock lock belongs to the open file description, not to the process. This second descriptor
  // therefore conflicts with the one FileUtil opens, though both are in the same process.
  int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  engine::LogCapture log;
  EXPECT_EQ(FileUtil::ReadBytes(path), std::nullopt);
  std::vector<bool> calls;
  FileUtil::ReadStringWithCallback(path, [&](bool ok, auto) { calls.push_back(ok); });
  EXPECT_EQ(calls, std::vector<bool>{false});
  // One line for each failed read: the immediate one and the callback one.
  EXPECT_EQ(log.Entries().size(), 2u);
  EXPECT_TRUE(log.ContainsPart("file is in use"));

  ::close(holder);
  // Closing the descriptor released the lock, so the same file can be read now. The earlier
  // failures came from the lock and nothing else.
  EXPECT_EQ(FileUtil::ReadString(path), "data");
}

TEST_F(FileUtilTest, FileThatMayNotBeWrittenCannotBeRead) {
  // Root bypasses permission bits, so the open would succeed and the expectation below could not
  // hold.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root may write any file";
  }
  const std::string path = At("readonly.bin");
  WriteRaw(path, "data");
  // Replaces the whole mode with owner read. Reading needs write permission as well, so this file
  // is refused although its content could be read.
  fs::permissions(path, fs::perms::owner_read);
  engine::LogCapture log;
  EXPECT_EQ(FileUtil::ReadBytes(path), std::nullopt);
  EXPECT_TRUE(log.ContainsPart("Permission denied"));
}

TEST_F(FileUtilTest, FileLargerThanMemoryFailsWithoutAllocating) {
  const std::string path = At("huge.bin");
  WriteRaw(path, "");
  // Sparse: no disk is used, yet no array of this length can be made.
  auto memory = static_cast<uintmax_t>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
  // The length is physical memory plus 1 GiB, so a machine with 16 GiB gets a file of 17 GiB.
  // Being derived from the machine, it is too large wherever the test runs.
  fs::resize_file(path, memory + (uintmax_t{1} << 30));

  engine::LogCapture log;
  EXPECT_EQ(FileUtil::ReadBytes(path), std::nullopt);
  std::vector<bool> calls;
  FileUtil::ReadBytesWithCallback(path, [&](bool ok, auto) { calls.push_back(ok); });
  EXPECT_EQ(calls, std::vector<bool>{false});
  EXPECT_TRUE(log.ContainsPart("is larger than memory"));
}

// ---------------------------------------------------------------------------------------------
// Copying from an offset

TEST_F(FileUtilTest, CopyFromTellsAMissingOrShortSourceAndWhichSideFailed) {
  // One byte short of the offset 512 used below, the nearest length that must count as too short.
  WriteRaw(At("short.mpu"), std::string(511, 'h'));
  WriteRaw(At("ok.mpu"), std::string(600, 'h'));
  fs::create_directory(At("folder.mp4"));
  // Opened with O_CREAT, so the locked source exists but is empty. Its case uses offset 0, which
  // leaves the lock as the reason for the failure and not the length.
  int holder = ::open(At("held.mpu").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  struct Case {
    const char* source;
    int64_t offset;
    const char* destination;
    UXUtil::CopyOutcome outcome;
    const char* logged;  // part of the one error line, or nullptr for none
  };
  // Missing and too short are ordinary outcomes and log nothing; the other three log one line
  // each. In the last case the source is readable and the folder at the destination makes the open
  // fail, which separates WriteFailed from ReadFailed.
  const Case cases[] = {
      {"missing.mpu", 512, "a.mp4", UXUtil::CopyOutcome::Missing, nullptr},
      {"short.mpu", 512, "a.mp4", UXUtil::CopyOutcome::TooShort, nullptr},
      {"ok.mpu", -1, "a.mp4", UXUtil::CopyOutcome::ReadFailed, "is before the start"},
      {"held.mpu", 0, "a.mp4", UXUtil::CopyOutcome::ReadFailed, "file is in use"},
      {"ok.mpu", 512, "folder.mp4", UXUtil::CopyOutcome::WriteFailed, "cannot open file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + std::string(" -> ") + c.destination);
    engine::LogCapture log;
    EXPECT_EQ(FileUtil::CopyFrom(At(c.source), c.offset, At(c.destination)), c.outcome);
    // Holds for the folder case too, since no case in the table ever creates this file.
    EXPECT_FALSE(fs::exists(At("a.mp4"))) << "nothing is written after a failed read";
    if (c.logged) {
      EXPECT_EQ(log.Entries().size(), 1u);
      EXPECT_TRUE(log.ContainsPart(c.logged));
    } else {
      EXPECT_TRUE(log.Entries().empty());
    }
  }
  ::close(holder);
}

// ---------------------------------------------------------------------------------------------
// Background forms and callbacks

TEST_F(FileUtilTest, AsyncSaveThenReadsCallBackOnWorkersWithTheContent) {
  const std::string path = At("deep/clip.mp4");
  std::promise<Call> saved;
  // 512 filler bytes and then ten bytes of payload, the last character taking two. Saving from
  // offset 512 must leave just those ten.
  std::string packed = std::string(512, 'h') + "payload ü";
  FileUtil::SaveAsync(path, Bytes(packed.begin(), packed.end()),
                      [&](bool ok) { saved.set_value({ok, {}, engine::ThreadPool::Shared().IsWorkerThread()}); },
                      512);
  auto savedCall = saved.get_future();
  // The save has to be over before a read starts, or the read could find no file or a locked one.
  ASSERT_EQ(savedCall.wait_for(kWait), std::future_status::ready);
  Call save = savedCall.get();
  EXPECT_TRUE(save.ok);
  EXPECT_TRUE(save.onWorker);

  std::promise<Call> bytesRead;
  std::promise<Call> textRead;
  FileUtil::ReadBytesAsync(path, [&](bool ok, std::optional<Bytes> bytes) {
    bytesRead.set_value({ok, bytes ? std::optional(AsString(*bytes)) : std::nullopt,
                         engine::ThreadPool::Shared().IsWorkerThread()});
  });
  auto bytesCall = bytesRead.get_future();
  ASSERT_EQ(bytesCall.wait_for(kWait), std::future_status::ready);
  // Read one at a time: two reads at once would meet each other's lock.
  FileUtil::ReadStringAsync(path, [&](bool ok, std::optional<std::string> text) {
    textRead.set_value({ok, text, engine::ThreadPool::Shared().IsWorkerThread()});
  });
  auto textCall = textRead.get_future();
  ASSERT_EQ(textCall.wait_for(kWait), std::future_status::ready);
  for (Call call : {bytesCall.get(), textCall.get()}) {
    EXPECT_TRUE(call.ok);
    EXPECT_EQ(call.content, "payload ü");
    EXPECT_TRUE(call.onWorker);
  }
}

TEST_F(FileUtilTest, SuccessCallbackThatThrowsIsCalledOnceMoreWithFalse) {
  const std::string path = At("c.txt");
  WriteRaw(path, "content");
  // Each form reports through a recorder whose first call throws.
  using Form = std::function<void(std::function<void(Call)>)>;
  // Each entry adapts one callback form to the same recorder. The inner lambdas copy record, so
  // they do not depend on the parameter's lifetime, and the saving form reports no content.
  const std::pair<const char*, Form> forms[] = {
      {"save", [&](auto record) {
         FileUtil::SaveWithCallback(path, std::string_view("content"), [=](bool ok) { record({ok, std::nullopt, false}); });
       }},
      {"bytes", [&](auto record) {
         FileUtil::ReadBytesWithCallback(path, [=](bool ok, std::optional<Bytes> b) {
           record({ok, b ? std::optional(AsString(*b)) : std::nullopt, false});
         });
       }},
      {"text", [&](auto record) {
         FileUtil::ReadStringWithCallback(path, [=](bool ok, std::optional<std::string> t) { record({ok, t, false}); });
       }},
  };
  for (const auto& [name, form] : forms) {
    SCOPED_TRACE(name);
    engine::LogCapture log;
    std::vector<Call> calls;
    form([&](Call call) {
      // Recorded before the throw, so the failing call is counted as well. Only the first call
      // throws; the second one, with false, returns normally.
      calls.push_back(call);
      if (calls.size() == 1) {
        throw std::runtime_error("callback failed");
      }
    });
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].ok);
    EXPECT_FALSE(calls[1].ok);
    EXPECT_EQ(calls[1].content, std::nullopt);
    // Exactly one line: the exception is logged once, and the second call adds nothing.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"std::runtime_error: callback failed"});
  }
}

TEST_F(FileUtilTest, AsyncSuccessCallbackThatThrowsIsFollowedByFalseOnTheWorker) {
  std::vector<bool> calls;  // touched only by the one worker running the save
  std::promise<void> done;
  FileUtil::SaveAsync(At("a.txt"), std::string("text"), [&](bool ok) {
    calls.push_back(ok);
    if (ok) {
      throw std::runtime_error("callback failed");
    }
    // Reached only in the call with false. If that call never came, the wait below would run out
    // and fail the test.
    done.set_value();
  });
  ASSERT_EQ(done.get_future().wait_for(kWait), std::future_status::ready);
  // Needs no lock, because both entries were added before set_value() and the wait has seen it.
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

// ---------------------------------------------------------------------------------------------
// Folders, copies and moves

TEST_F(FileUtilTest, CreateDirectoryMakesMissingFoldersAndThrowsOverAFile) {
  FileUtil::CreateDirectory(At("x/y/z"));
  EXPECT_TRUE(fs::is_directory(At("x/y/z")));
  // An existing folder is not an error, so callers need no check first.
  FileUtil::CreateDirectory(At("x/y/z"));  // already there

  WriteRaw(At("file"), "f");
  EXPECT_THROW(FileUtil::CreateDirectory(At("file/sub")), fs::filesystem_error);
}

// A source folder with files to copy, ".meta" files to skip, a ".META" file that is not one, and
// a subfolder that is not visited.
class FileUtilFolderTest : public FileUtilTest {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "from/sub");
    for (const char* name : {"clip.mp4", "clip.txt", "clip.meta", "other.bin", "other.META"}) {
      // The content starts with "new " and names its file, so a copy can be told from an older
      // destination and from a copy of the wrong file.
      WriteRaw(dir / "from" / name, std::string("new ") + name);
    }
    WriteRaw(dir / "from/sub/nested.bin", "nested");
  }

  // Lists the direct entries, folders included. A set is used because directory iteration has no
  // fixed order.
  std::set<std::string> Names(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(FileUtilFolderTest, CopyingAFolderCopiesItsOwnFilesExceptMeta) {
  FileUtil::CopyFileOrDirectory(At("from"), At("missing/to"));
  // "clip.meta" and "sub" are absent. "other.META" is present, so the suffix is compared with
  // case.
  EXPECT_EQ(Names("missing/to"), (std::set<std::string>{"clip.mp4", "clip.txt", "other.bin", "other.META"}));
  EXPECT_EQ(ReadRaw(dir / "missing/to/other.META"), "new other.META");
  EXPECT_EQ(Names("from").size(), 6u);  // the source is left as it was
}

TEST_F(FileUtilFolderTest, CopyingAFileReplacesTheDestination) {
  // One byte longer than the 13 bytes that replace it, so a copy that does not truncate would
  // leave a trailing character.
  WriteRaw(At("dest.bin"), "old and longer");
  FileUtil::CopyFileOrDirectory(At("from/other.bin"), At("dest.bin"));
  EXPECT_EQ(ReadRaw(At("dest.bin")), "new other.bin");
  FileUtil::CopyFileOrDirectory(At("from/clip.txt"), At("new/parent/clip.txt"));
  EXPECT_EQ(ReadRaw(At("new/parent/clip.txt")), "new clip.txt");
  EXPECT_THROW(FileUtil::CopyFileOrDirectory(At("nothing"), At("dest.bin")), fs::filesystem_error);
}

TEST_F(FileUtilFolderTest, MovingAFolderCopiesExceptedNamesAndMovesTheRest) {
  fs::create_directory(dir / "to");
  WriteRaw(dir / "to/other.bin", "old");
  // Names without extension decide: both "clip" files match the list and are copied, while the
  // "other" files are moved. "clip.meta" is skipped altogether and "sub" is not visited, so these
  // two stay behind without appearing in the destination.
  FileUtil::MoveFileOrDirectory(At("from"), At("to"), {"clip"});

  EXPECT_EQ(Names("to"), (std::set<std::string>{"clip.mp4", "clip.txt", "other.bin", "other.META"}));
  EXPECT_EQ(ReadRaw(dir / "to/other.bin"), "new other.bin");
  EXPECT_EQ(Names("from"), (std::set<std::string>{"clip.mp4", "clip.txt", "clip.meta", "sub"}));
  EXPECT_EQ(ReadRaw(dir / "to/clip.mp4"), "new clip.mp4");
}

TEST_F(FileUtilFolderTest, MovingAFileHonoursTheExceptListExactly) {
  struct Case {
    const char* file;
    std::vector<std::string> exceptList;
    bool sourceStays;
  };
  // Each source is used by one case only, since a move takes it away for good. "other.META" is
  // moved because its name without extension is "other", which the list entry does not equal.
  const Case cases[] = {
      {"clip.mp4", {"clip"}, true},
      {"clip.txt", {"Clip"}, false},  // case-sensitive
      {"other.bin", {}, false},
      {"other.META", {"other.META"}, false},  // names are compared without extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string to = At(std::string("moved/") + c.file);
    fs::create_directories(dir / "moved");
    WriteRaw(to, "old");
    FileUtil::MoveFileOrDirectory(At(std::string("from/") + c.file), to, c.exceptList);
    // The content arrives in either case and replaces "old"; only the source shows whether it was
    // a copy or a move.
    EXPECT_EQ(ReadRaw(to), std::string("new ") + c.file);
    EXPECT_EQ(fs::exists(dir / "from" / c.file), c.sourceStays);
  }
  EXPECT_THROW(FileUtil::MoveFileOrDirectory(At("nothing"), At("moved/x")), fs::filesystem_error);
}

}  // namespace
