// The contents player: how paths are classified, .mpu extraction (first and later plays, an
// extraction already there, short files, capital extensions, a save cut short by a file-size
// limit), images from files and a loopback HTTP server, the failure messages, and which events
// reach it after an image play.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "VideoTestSupport.h"
#include "engine/core/ThreadPool.h"
#include "engine/data/Config.h"
#include "engine/media/VideoClip.h"
#include "engine/net/NetTestHelpers.h"
#include "engine/render/Texture.h"
#include "video/SRAWManager.h"

// POSIX leaves this declaration to the program. The cut-save test copies the entries into its
// child's environment.
extern char** environ;

namespace video_test {
namespace {

using engine::LogLevel;
using UXManager::SRAWContentsType;
using UXManager::SRAWManager;
using UXManager::VideoPlayerManager;

// What the two callbacks of one play reported; the loaded one may come from a file worker.
struct Reports {
  std::atomic<int> loadedCalls{0};
  std::atomic<bool> loaded{false};
  std::atomic<int> completedCalls{0};

  SRAWManager::LoadedCallback Loaded() {
    return [this](bool success) {
      // Stored before the count goes up, so a thread that sees the new count also reads the result
      // that belongs to it. Both callbacks capture this, so a Reports object must outlive the last
      // report of its play.
      loaded = success;
      ++loadedCalls;
    };
  }
  SRAWManager::CompletedCallback Completed() {
    return [this] { ++completedCalls; };
  }
};

class SRAWManagerTest : public VideoTest {
 protected:
  // Asks Instance() on each call instead of keeping a reference, which matters where a test
  // destroys the manager's scene object and then plays again.
  static SRAWManager& Contents() { return *SRAWManager::Instance(); }

  void Play(const std::string& path, Reports& reports) {
    Contents().PlayContents(path, reports.Loaded(), reports.Completed());
  }
  // Plays `path` and waits for its loaded report.
  void PlayAndWaitLoaded(const std::string& path, Reports& reports) {
    // Compares against the count from before the play, so an earlier report in the same Reports
    // object does not end the wait. A failed ASSERT leaves only this helper; the calling test goes
    // on to its own checks.
    int before = reports.loadedCalls;
    Play(path, reports);
    ASSERT_TRUE(PumpUntil([&] { return reports.loadedCalls > before; })) << path;
  }
  // A PNG of 2 x 1 pixels, red then blue.
  static std::string TwoPixelPng() {
    // Four bytes per pixel, RGBA, so 2 x 1 pixels take eight.
    return net_test::EncodePng(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
  }
  void ExpectTwoPixelImage() {
    ASSERT_NE(rawImage->texture(), nullptr);
    EXPECT_EQ(rawImage->texture()->width(), 2);
    EXPECT_EQ(rawImage->texture()->GetPixel(0, 0), (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(rawImage->texture()->GetPixel(1, 0), (engine::Color32{0, 0, 255, 255}));
  }
  // Index of the first log line equal to `text` (error level), or -1.
  long ErrorIndex(const std::string& text) const {
    // Works on its own copy of the entries. The index lets a caller look at the neighbouring
    // lines, and -1 keeps "not found" apart from a match at index 0.
    std::vector<engine::LogEntry> entries = log.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].level == LogLevel::Error && entries[i].text == text) {
        return long(i);
      }
    }
    return -1;
  }
};

TEST_F(SRAWManagerTest, AMpuFileIsExtractedNextToItPlayedAndItsMp4RemovedEveryTime) {
  MakeContainer();
  std::filesystem::path mpu = WriteMpu(temp / "show.mpu");
  std::filesystem::path mp4 = temp / "show.mp4";
  // The second round shows that nothing left from the first is needed or in the way: the MP4 is
  // gone, so it has to be extracted again.
  for (int play = 1; play <= 2; ++play) {
    Reports reports;
    PlayAndWaitLoaded(mpu.string(), reports);
    EXPECT_TRUE(reports.loaded) << "play " << play;
    EXPECT_EQ(Manager().filePath(), "file://" + mp4.string());
    // The log is not cleared between plays, so the count grows with them: 1 after the first, 2
    // after the second.
    EXPECT_EQ(log.Count("RemoveFile Deleted!!!::: " + mp4.string()), size_t(play));
    // Checked at the loaded report, before the clip has run: the MP4 is already gone from the
    // folder, and the play must still reach its last frame below.
    EXPECT_EQ(FilesIn(temp.path()), std::vector<std::string>{"show.mpu"}) << "play " << play;

    ASSERT_TRUE(RunUntil([&] { return reports.completedCalls > 0; }));
    EXPECT_EQ(reports.loadedCalls, 1);
    EXPECT_EQ(reports.completedCalls, 1);
    EXPECT_EQ(ShownNumber(), 29) << "the last frame of the extracted clip";
    EXPECT_FALSE(Contents().Playing());
  }
  EXPECT_TRUE(videoComponent->activeSelf()) << "the container shows its video component";
}

TEST_F(SRAWManagerTest, AUsersMp4BesideTheMpuIsNeverPlayedReplacedOrRemovedAndTheMpuPlaysFromTheCache) {
  MakeContainer();
  std::filesystem::path mpu = WriteMpu(temp / "movie.mpu", 30);
  // The different lengths tell the two clips apart: the user's file would end on number 9, the
  // .mpu's clip ends on 29.
  std::filesystem::path users = CopyOfClip("movie.mp4", 10);  // another clip: 10 frames, not 30
  const std::string usersBytes = ReadBytes(users);
  for (int play = 1; play <= 2; ++play) {
    Reports reports;
    PlayAndWaitLoaded(mpu.string(), reports);
    ASSERT_TRUE(reports.loaded) << "play " << play;
    std::string played = Manager().filePath();
    // Only the start of the name is checked; what follows "movie-" is left open.
    EXPECT_TRUE(played.starts_with("file://" + CacheFolder().string() + "/movie-")) << played;
    ASSERT_TRUE(RunUntil([&] { return reports.completedCalls > 0; }));
    EXPECT_EQ(ShownNumber(), 29) << "the last frame of the .mpu's clip, not of the user's file";
    EXPECT_EQ(ReadBytes(users), usersBytes) << "play " << play;
    EXPECT_EQ(FilesIn(temp.path()), (std::vector<std::string>{"movie.mp4", "movie.mpu"}));
    EXPECT_TRUE(FilesIn(CacheFolder()).empty()) << "the extraction is removed once prepared";
  }
  // Masked with perms::all so that only the permission bits are compared; the expected value is
  // 0700.
  EXPECT_EQ(std::filesystem::status(CacheFolder()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all)
      << "the cache folder is this user's only";
}

TEST_F(SRAWManagerTest, AReadOnlyMpuPlaysAndIsLeftAsItWas) {
  MakeContainer();
  std::filesystem::path mpu = WriteMpu(temp / "packaged.mpu");
  const std::string bytes = ReadBytes(mpu);
  // Only the file loses its write bits. The folder stays writable, so the MP4 is still expected
  // beside the .mpu and not in the cache.
  std::filesystem::permissions(mpu, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                        std::filesystem::perms::others_read);
  Reports reports;
  PlayAndWaitLoaded(mpu.string(), reports);
  EXPECT_TRUE(reports.loaded);
  EXPECT_EQ(Manager().filePath(), "file://" + (temp / "packaged.mp4").string());
  EXPECT_EQ(ReadBytes(mpu), bytes);
  EXPECT_EQ(FilesIn(temp.path()), std::vector<std::string>{"packaged.mpu"});
}

// A .mpu whose MP4 is `bytes` long, all but its header a hole: no disk is used until it is copied.
std::filesystem::path SparseMpu(const std::filesystem::path& file, uint64_t bytes) {
  { std::ofstream(file, std::ios::binary) << std::string(512, 'H'); }
  // The stream is closed at the end of its statement, so the 512 header bytes are in the file
  // before it is lengthened. The added part reads as zeros.
  std::filesystem::resize_file(file, 512 + bytes);
  return file;
}

bool HasPart(const std::filesystem::path& folder) {
  // With an error code, a folder that cannot be opened gives an empty range, so the answer is
  // false rather than an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".part") {
      return true;
    }
  }
  return false;
}

TEST_F(SRAWManagerTest, AMpuOverTheCapIsRefusedBeforeAnythingIsWritten) {
  MakeContainer();
  struct Case {
    const char* name;
    uint64_t mp4Bytes;
    double cap;  // mpu_max_bytes; 0: the default
  };
  // An mp4Bytes of 0 means a real clip from WriteMpu. The first case sets 64 GiB against the
  // default cap of 8 GiB, the second a small clip against 1000 bytes.
  const Case cases[] = {
      {"64 GiB sparse, default cap", uint64_t{64} << 30, 0},
      {"a small clip over a cap of 1000 bytes", 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path mpu = c.mp4Bytes ? SparseMpu(temp / "huge.mpu", c.mp4Bytes) : WriteMpu(temp / "huge.mpu");
    // The keys are defined first so that the Set on the next line has one to write to.
    UXManager::DefineVideoConfigKeys(engine::Config::Global());
    ASSERT_TRUE(engine::Config::Global().Set("mpu_max_bytes", c.cap > 0 ? c.cap : 8589934592.0).ok());
    Reports reports;
    PlayAndWaitLoaded(mpu.string(), reports);
    EXPECT_FALSE(reports.loaded);
    // The shift applies only to the default branch: a cap of 1000 expects "1000" in the message, a
    // cap of 0 expects 8 << 30, which is 8589934592.
    EXPECT_TRUE(log.ContainsPart("bytes: more than the limit of " +
                                 std::to_string(c.cap > 0 ? uint64_t(c.cap) : uint64_t{8} << 30)));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "save file failed: " + (temp / "huge.mp4").string()));
    EXPECT_EQ(FilesIn(temp.path()), std::vector<std::string>{"huge.mpu"});
    EXPECT_TRUE(FilesIn(CacheFolder()).empty());
    // The configuration is global, so the default is put back before the next case and for later
    // tests.
    ASSERT_TRUE(engine::Config::Global().Set("mpu_max_bytes", 8589934592.0).ok());
    std::filesystem::remove(mpu);
  }
}

TEST_F(SRAWManagerTest, ALongExtractionEndsAndLeavesNothingWhenReleasedReplacedOrDestroyed) {
  MakeContainer();
  std::filesystem::path picture = temp / "picture.png";
  WriteBytes(picture, TwoPixelPng());
  const std::vector<std::string> ways = {"Release()", "a new play", "the manager destroyed"};
  for (const std::string& way : ways) {
    SCOPED_TRACE(way);
    std::filesystem::path folder = temp / "long";
    std::filesystem::create_directories(folder);
    // 6 GiB stays under the default cap of 8 GiB, so the extraction is not refused, yet it is long
    // enough to be caught halfway.
    std::filesystem::path mpu = SparseMpu(folder / "long.mpu", uint64_t{6} << 30);  // seconds to copy
    Reports reports;
    Play(mpu.string(), reports);
    // Waits for the .part file so that each way of ending hits a copy in progress, not one still
    // waiting to start.
    ASSERT_TRUE(PumpUntil([&] { return HasPart(folder); })) << "the extraction has begun";
    if (way == "Release()") {
      Contents().Release();
    } else if (way == "a new play") {
      Reports image;
      PlayAndWaitLoaded(picture.string(), image);
    } else {
      engine::SceneObject::Destroy(Contents().sceneObject());
      runtime.StepFrames(1);
    }
    // Without this wait the folder could be listed while a worker is still removing its .part
    // file.
    engine::ThreadPool::Shared().WaitIdle();  // the extraction's task has ended
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"long.mpu"}) << "no .part, no MP4";
    EXPECT_TRUE(FilesIn(CacheFolder()).empty());
    EXPECT_EQ(reports.loadedCalls, 0) << "a cancelled extraction reports nothing";
    // Each way starts with a new folder, so a leftover from one cannot be mistaken for another's.
    std::filesystem::remove_all(folder);
  }
}

TEST_F(SRAWManagerTest, APartLeftByADeadWriterIsRemovedAndOneALiveWriterHoldsIsKept) {
  MakeContainer();
  std::filesystem::path mpu = WriteMpu(temp / "show.mpu");
  // As an extraction names its .part: "<mp4 name>.<pid>-<n>.part".
  std::filesystem::path dead = temp / "show.mp4.424242-1.part";
  std::filesystem::path live = temp / "show.mp4.434343-7.part";
  WriteBytes(dead, std::string(4096, 'd'));
  WriteBytes(live, std::string(4096, 'l'));
  // Ends in .part but lacks the "<pid>-<n>" piece, so the cleanup must leave it alone.
  WriteBytes(temp / "show.mp4.notes.part", "not a name an extraction makes");
  // A flock lock belongs to the open file description, not to the process. This descriptor
  // therefore conflicts with one the player opens itself, and stands in for another instance. It
  // stays open until the folder has been checked, since closing it gives up the lock.
  int holder = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // a writer in another instance, still at work

  Reports reports;
  PlayAndWaitLoaded(mpu.string(), reports);
  EXPECT_TRUE(reports.loaded);
  EXPECT_TRUE(log.Contains("removed an unfinished extraction: " + dead.string()));
  // show.mp4 is missing from the list too: the new extraction was also removed after loading.
  EXPECT_EQ(FilesIn(temp.path()),
            (std::vector<std::string>{"show.mp4.434343-7.part", "show.mp4.notes.part", "show.mpu"}));
  ::close(holder);
}

TEST_F(SRAWManagerTest, AMpuShorterThanItsHeaderFailsAndWritesNothing) {
  MakeContainer();
  std::filesystem::path mpu = temp / "short.mpu";
  // One byte less than a full header, the longest file that must still be refused as too short.
  WriteBytes(mpu, std::string(kMpuHeaderBytes - 1, 'H'));
  Reports reports;
  PlayAndWaitLoaded(mpu.string(), reports);
  EXPECT_FALSE(reports.loaded);
  // The error names the read, not the save: the play fails before an output file is begun.
  EXPECT_TRUE(log.Contains(LogLevel::Error, "read file failed: " + mpu.string()));
  EXPECT_EQ(FilesIn(temp.path()), std::vector<std::string>{"short.mpu"});
  EXPECT_FALSE(Contents().Playing());
}

TEST_F(SRAWManagerTest, MpuIsReplacedInAnyLetterCaseSoTheMpuItselfIsNeverTheExtraction) {
  // The third case shows that the replacement covers the whole path, folder names included. The
  // last has no .mpu in it and comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"/d/a.mpu", "/d/a.mp4"},
      {"/d/A.MPU", "/d/A.mp4"},
      {"/d/x.mpu/b.Mpu", "/d/x.mp4/b.mp4"},
      {"/d/a.mp4", "/d/a.mp4"},
  };
  for (const auto& [mpu, mp4] : cases) {
    EXPECT_EQ(UXManager::MpuToMp4Path(mpu), mp4);
  }

  MakeContainer();
  // If only lower case matched, Loud.MPU would map to itself and the extraction would be aimed at
  // its own source.
  std::filesystem::path mpu = WriteMpu(temp / "Loud.MPU");
  std::string bytes = ReadBytes(mpu);
  Reports reports;
  PlayAndWaitLoaded(mpu.string(), reports);
  EXPECT_TRUE(reports.loaded);
  EXPECT_EQ(Manager().filePath(), "file://" + (temp / "Loud.mp4").string());
  EXPECT_EQ(ReadBytes(mpu), bytes) << "the .mpu file is left as it was";
  EXPECT_EQ(FilesIn(temp.path()), std::vector<std::string>{"Loud.MPU"});
}

// The child half of the next test: run under a file-size limit by re-executing this binary.
constexpr const char* kCutSaveVariable = "VIDEO_TEST_CUT_SAVE_MPU";
// Must stay below the size of the test clip; the parent checks this before it forks.
constexpr rlim_t kFileSizeLimit = 1024;  // bytes: less than the MP4 inside the .mpu

TEST_F(SRAWManagerTest, CutSaveChild) {
  // The path comes from the parent because the child could not write a .mpu of its own: the size
  // limit would cut that file as well.
  const char* mpu = std::getenv(kCutSaveVariable);
  if (!mpu) {
    GTEST_SKIP() << "runs only as the child process of ASaveCutShortLeavesNoExtractionBehind";
  }
  MakeContainer();
  Reports reports;
  PlayAndWaitLoaded(mpu, reports);
  EXPECT_FALSE(reports.loaded);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "save file failed: " + UXManager::MpuToMp4Path(mpu)));
}

TEST_F(SRAWManagerTest, ASaveCutShortLeavesNoExtractionBehind) {
  std::filesystem::path mpu = WriteMpu(temp / "cut.mpu");
  // The .mpu must hold more than 1024 bytes after its header, or the save would finish under the
  // limit and nothing would be tested.
  ASSERT_GT(std::filesystem::file_size(mpu), kMpuHeaderBytes + kFileSizeLimit);

  // Everything the child needs is made before fork: the child only sets its limits and execs.
  std::string filter = "--gtest_filter=SRAWManagerTest.CutSaveChild";
  std::string variable = std::string(kCutSaveVariable) + "=" + mpu.string();
  // Holds bare pointers into environ and into variable, so neither may change before execve. The
  // closing null marks the end of the list.
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry) {
    environment.push_back(*entry);
  }
  environment.push_back(variable.data());
  environment.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char* arguments[] = {self.data(), filter.data(), nullptr};

  // In a program with threads, the child may use only async-signal-safe calls until it execs:
  // another thread might have held the allocator's lock at the fork.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Limits the child alone, both soft and hard. The limit and the ignored signal survive execve,
    // so they are in force when the test binary starts again.
    rlimit limit{kFileSizeLimit, kFileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of killing
    execve(self.c_str(), arguments, environment.data());
    // Reached only when execve fails. _exit skips the exit handlers and the stdio buffers copied
    // from the parent, and 127 makes the status check below fail.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal is caught
  // here first.
  ASSERT_TRUE(WIFEXITED(status)) << "child status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (its output is above)";
  // The child worked on this same .mpu, so anything it left behind would show up in the parent's
  // folder.
  EXPECT_EQ(FilesIn(temp.path()), std::vector<std::string>{"cut.mpu"}) << "no half-written MP4, no temporary";

  // Without the limit the next play extracts the whole file and plays it.
  MakeContainer();
  Reports reports;
  PlayAndWaitLoaded(mpu.string(), reports);
  EXPECT_TRUE(reports.loaded);
}

TEST_F(SRAWManagerTest, PathsAreClassifiedByExtensionAndUnsupportedOnesFail) {
  MakeContainer();
  std::filesystem::path text = temp / "notes.txt";
  WriteBytes(text, "not an image");
  Reports asImage;
  // A .txt path is taken for an image, so the failure appears only when its bytes give no texture.
  PlayAndWaitLoaded(text.string(), asImage);
  EXPECT_FALSE(asImage.loaded);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "texture is null: " + text.string()));
  EXPECT_TRUE(log.Contains("PlayContents contentsFilePath: , contentsType: Image"));

  std::string gif = (temp / "moving.gif").string();
  Reports asVideo;
  // This overload is told the type, so the extension does not choose it. The file does not exist
  // either: the refusal concerns the format alone.
  Contents().PlayContents(gif, SRAWContentsType::Video, asVideo.Loaded(), asVideo.Completed());
  // No frame is run between the call and this check, so the report must come from inside
  // PlayContents.
  EXPECT_EQ(asVideo.loadedCalls, 1) << "refused at once";
  EXPECT_FALSE(asVideo.loaded);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "video contents does not support file format: " + gif));

  // A still image's extension is accepted as a video and handed to the video manager.
  std::string png = (temp / "still.png").string();
  Reports pngAsVideo;
  Contents().PlayContents(png, SRAWContentsType::Video, pngAsVideo.Loaded(), pngAsVideo.Completed());
  // The result of the wait can be dropped because the next line checks the same condition. There
  // is no still.png on disk; only the handover of the path matters.
  PumpUntil([&] { return Manager().filePath() == "file://" + png; });
  EXPECT_EQ(Manager().filePath(), "file://" + png);

  // Capital letters still name a video.
  std::filesystem::path loud = CopyOfClip("LOUD.MP4");
  Reports capital;
  PlayAndWaitLoaded(loud.string(), capital);
  EXPECT_TRUE(capital.loaded);
  EXPECT_EQ(Contents()._contentsType, SRAWContentsType::Video);
}

TEST_F(SRAWManagerTest, ImagesComeFromFilesAndFromHttpAndStayHiddenUntilShown) {
  MakeContainer();
  std::filesystem::path file = temp / "picture.png";
  WriteBytes(file, TwoPixelPng());
  Reports fromFile;
  PlayAndWaitLoaded(file.string(), fromFile);
  EXPECT_TRUE(fromFile.loaded);
  ExpectTwoPixelImage();
  EXPECT_FALSE(rawImage->enabled()) << "hidden until Show()";
  EXPECT_TRUE(Contents().Playing());
  Contents().Show();
  EXPECT_TRUE(rawImage->enabled());
  EXPECT_FALSE(log.Contains(LogLevel::Error, "did not loaded."));

  httplib::Server server;
  server.set_keep_alive_max_count(1);  // one request per connection, so stop() need not wait
  server.Get("/picture.png", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(TwoPixelPng(), "image/png");
  });
  // Binding here makes the port known before the serving thread starts, and letting the system
  // choose it avoids clashes with other programs.
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  std::string base = "http://127.0.0.1:" + std::to_string(port);

  // Clears the picture from the file play; otherwise the same two pixels would pass the check even
  // if the download set nothing.
  rawImage->SetTexture(nullptr);
  Reports fromHttp;
  PlayAndWaitLoaded(base + "/picture.png", fromHttp);
  EXPECT_TRUE(fromHttp.loaded);
  ExpectTwoPixelImage();

  std::string missing = base + "/missing.png";
  Reports failing;
  PlayAndWaitLoaded(missing, failing);
  EXPECT_FALSE(failing.loaded);
  long nullLine = ErrorIndex("texture is null: " + missing);
  // At least 1, not 0, because the entry just before this one is read next.
  ASSERT_GE(nullLine, 1);
  engine::LogEntry before = log.Entries()[size_t(nullLine - 1)];
  EXPECT_EQ(before.level, LogLevel::Error);
  EXPECT_NE(before.text.find("404"), std::string::npos) << "the request's error text first: " << before.text;
  EXPECT_EQ(rawImage->texture(), nullptr) << "the earlier image is gone";

  // stop() makes listen_after_bind return, so join() can finish; a std::thread still joinable when
  // destroyed would end the program.
  server.stop();
  serving.join();
}

TEST_F(SRAWManagerTest, WithoutAContainerNothingIsReportedAndAMissingClipFailsQuietly) {
  auto clip = engine::VideoClip::Open(Clip(10), "Sample/ten");
  ASSERT_TRUE(clip.ok()) << clip.error();
  Reports noContainer;
  Contents().PlayContents(clip.value(), noContainer.Loaded(), noContainer.Completed());
  // Gives the routine a few frames to run, so that its own error line is in the log before the
  // count.
  runtime.StepFrames(3);
  EXPECT_EQ(log.Count(LogLevel::Error, "_sRawContainer is null."), 2u) << "at the lookup and in the routine";
  EXPECT_EQ(noContainer.loadedCalls, 0);
  EXPECT_EQ(noContainer.completedCalls, 0);

  MakeContainer();
  // Drops the container errors from the first part, which would otherwise fail the loop below that
  // allows no error line.
  log.Clear();
  Reports noClip;
  // The typed empty pointer selects the overload for clips. Its failure is reported within the
  // call, as no frame runs before the check.
  Contents().PlayContents(std::shared_ptr<engine::VideoClip>(), noClip.Loaded(), noClip.Completed());
  EXPECT_EQ(noClip.loadedCalls, 1);
  EXPECT_FALSE(noClip.loaded);
  for (const engine::LogEntry& entry : log.Entries()) {
    EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
  }

  Reports withClip;
  Contents().PlayContents(clip.value(), withClip.Loaded(), withClip.Completed());
  ASSERT_TRUE(RunUntil([&] { return withClip.completedCalls > 0; }));
  EXPECT_TRUE(withClip.loaded);
  // This text is expected on a play that succeeds, in spite of the word "error" in it.
  EXPECT_TRUE(log.ContainsPart("================= error 77777777 :"));
  EXPECT_TRUE(log.Contains("OnCompleteCallback!!!"));
}

TEST_F(SRAWManagerTest, AfterAnImagePlayVideoEventsNoLongerReachIt) {
  MakeContainer();
  Reports video;
  // Waits only for the load, not for the end, so this play's completed callback is still open when
  // the image takes over.
  PlayAndWaitLoaded(Clip(30).string(), video);
  ASSERT_TRUE(video.loaded);

  std::filesystem::path file = temp / "picture.png";
  WriteBytes(file, TwoPixelPng());
  Reports image;
  PlayAndWaitLoaded(file.string(), image);
  ASSERT_TRUE(Contents().Playing());

  // A video started by someone else, then stopped: the contents player hears none of it.
  RecordingObserver observer;
  Manager().RegisterObserver(&observer);
  Manager().PlayVideo(Clip(30).string(), false, rawImage, true);
  // The stop is sent only once the observer has seen the play begin, so there is a running video
  // to stop.
  ASSERT_TRUE(PumpUntil([&] { return observer.Count("play") > 0; }));
  Manager().StopVideo();
  // Checked with no frame in between, so the observer must hear of the stop during StopVideo
  // itself. That makes the unchanged state below a real result and not just an event still on its
  // way.
  EXPECT_EQ(observer.Count("stop"), 1u);
  EXPECT_TRUE(Contents().Playing()) << "a stop that reached it would have cleared Playing";
  // The first video never ran to its end, and another caller's stop must not be taken for its
  // completion.
  EXPECT_EQ(video.completedCalls, 0);
  EXPECT_EQ(image.loadedCalls, 1);
}

}  // namespace
}  // namespace video_test
