// Sources that cannot be played: every one ends in one errorReceived with FFmpeg's own text,
// never in a crash, a hang or a prepared player. Cut copies of a clip either play what they
// hold to the end or report an error.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fstream>
#include <random>
#include <thread>

#include "MediaTestSupport.h"

namespace media_test {
namespace {

using engine::VideoPlayer;
using testing::HasSubstr;

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

std::string RandomBytes(size_t count) {
  std::mt19937 random(7);
  std::string bytes(count, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random() & 0xff);
  }
  return bytes;
}

class VideoErrorTest : public MediaTest {
 protected:
  // Prepares `url` and waits for the end of the preparation; the error messages it sent.
  std::vector<std::string> PrepareErrors(const std::string& url) {
    VideoPlayer& player = NewPlayer(url);
    EventRecord record(player);
    player.Prepare();
    EXPECT_TRUE(PumpUntil([&] { return !record.events().empty(); })) << url;
    PumpUntil([] { return false; }, std::chrono::milliseconds(50));  // nothing else follows
    EXPECT_FALSE(player.isPrepared()) << url;
    EXPECT_EQ(record.Count("prepared"), 0u) << url;
    return record.Errors();
  }
};

TEST_F(VideoErrorTest, SourcesThatAreNotVideosReportFfmpegsMessage) {
  WriteBytes(temp / "empty.mp4", "");
  WriteBytes(temp / "text.mp4", "This is a note, not a video.\nSecond line.\n");
  WriteBytes(temp / "garbage.mp4", RandomBytes(64 * 1024));
  ClipSpec soundOnly;
  soundOnly.sound = true;
  soundOnly.picture = false;
  soundOnly.container = "adts";
  ASSERT_TRUE(WriteClip(temp / "sound.aac", soundOnly).ok());

  struct Case {
    std::string url;
    std::string message;
  };
  const std::string missing = (temp / "missing.mp4").string();
  const Case cases[] = {
      {missing, "Cannot open " + missing + ": No such file or directory"},
      {(temp / "empty.mp4").string(), "Invalid data found when processing input"},
      {(temp / "text.mp4").string(), "Invalid data found when processing input"},
      {(temp / "garbage.mp4").string(), "Invalid data found when processing input"},
      {(temp / "sound.aac").string(), "no video stream that can be decoded (Stream not found)"},
      {"", "Cannot open the video: no source is set"},
      {"rtmp://127.0.0.1/live", "only files and http(s) URLs are played"},
      {"file://otherhost/a.mp4", "a file URL must name an absolute path on this machine"},
      {"file:///tmp/bad%zzname.mp4", "broken percent escape"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors = PrepareErrors(c.url);
    ASSERT_EQ(errors.size(), 1u) << c.url;
    EXPECT_THAT(errors[0], HasSubstr(c.message)) << c.url;
  }
}

TEST_F(VideoErrorTest, AnHttpSourceThatAnswers404ReportsIt) {
  LocalHttpServer server;
  std::vector<std::string> errors = PrepareErrors(server.url("/missing.mp4"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Cannot open " + server.url("/missing.mp4") + ": Server returned 404 Not Found");
}

TEST_F(VideoErrorTest, AClipServedOverHttpPlays) {
  LocalHttpServer server;
  server.Serve("/clip.mp4", ReadBytes(SharedClip()));
  VideoPlayer& player = NewPlayer(server.url("/clip.mp4"));
  EventRecord record(player);
  PrepareAndWait(player);
  EXPECT_EQ(player.frameCount(), 30u);
  PlayAndWait(player, record);
  for (int n = 1; n <= 10; ++n) {
    StepFrame();
  }
  EXPECT_EQ(ShownNumber(player), 10);
  EXPECT_TRUE(record.Errors().empty());
}

// Copies of a clip cut at many points, in the index and in the data, with and without sound:
// each either plays to the end of what it holds or reports an error.
TEST_F(VideoErrorTest, CutCopiesPlayWhatTheyHoldOrReportAnError) {
  ClipSpec clipSpec;
  clipSpec.sound = true;
  const std::string whole = ReadBytes(SharedClip(clipSpec));
  struct Cut {
    double fraction;  // of the file's length
    bool sound;
  };
  const Cut cuts[] = {{0.001, false}, {0.01, false}, {0.03, false}, {0.06, false}, {0.1, true},
                      {0.2, false},   {0.35, true},  {0.5, false},  {0.65, false}, {0.8, true},
                      {0.95, false},  {0.999, false}};
  for (const Cut& cut : cuts) {
    auto length = static_cast<size_t>(cut.fraction * static_cast<double>(whole.size()));
    std::filesystem::path file = temp / ("cut_" + std::to_string(length) + ".mp4");
    WriteBytes(file, whole.substr(0, length));
    VideoPlayer& player = NewPlayer(file.string(), cut.sound);
    EventRecord record(player);
    player.Play();
    bool finished = PumpUntil([&] {
      runtime.Step(1.0 / 30);
      return record.Count("loop") == 1 || !record.Errors().empty();
    });
    EXPECT_TRUE(finished) << "cut at " << length << " of " << whole.size();
    if (record.Count("prepared") == 1 && record.Errors().empty()) {
      EXPECT_FALSE(player.isPlaying()) << "cut at " << length;
      EXPECT_GE(ShownNumber(player), 0) << "cut at " << length;
    }
  }
}

}  // namespace
}  // namespace media_test
