// Seeking, pixel for pixel: a seek's run-up decodes only what later pictures refer to, and a
// seek cuts off what the decoder was still finishing for the old position. Neither may change
// what is shown: the target and the frames after it must equal, byte for byte, the frames that
// plain playback shows. The queue between decoder and player refuses pictures of an old serial.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "MediaTestSupport.h"
#include "engine/media/FrameQueue.h"

namespace media_test {
namespace {

using engine::VideoPlayer;

class VideoSeekTest : public MediaTest, public ::testing::WithParamInterface<std::string> {
 protected:
  static std::vector<uint8_t> Pixels(const VideoPlayer& player) {
    auto texture = player.texture();
    return texture ? texture->pixels() : std::vector<uint8_t>{};
  }
};

TEST_P(VideoSeekTest, TargetsAndTheFramesAfterThemMatchPlainPlaybackByteForByte) {
  ClipSpec clipSpec;
  clipSpec.frames = 45;  // a keyframe every 10 frames, B-frames between
  clipSpec.encoder = GetParam();
  VideoPlayer& player = NewPlayer(SharedClip(clipSpec).string());
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  std::vector<std::vector<uint8_t>> played{Pixels(player)};
  for (int n = 1; n < clipSpec.frames; ++n) {
    StepFrame();
    ASSERT_EQ(ShownNumber(player), n);
    played.push_back(Pixels(player));
  }
  player.Pause();

  // Long and short run-ups, on and next to keyframes, both directions.
  for (int64_t target : {29, 13, 9, 40, 1, 18, 30}) {
    size_t seeks = record.Count("seek");
    player.SetFrame(target);
    ASSERT_TRUE(PumpUntil([&] { return record.Count("seek") == seeks + 1; })) << "seek to " << target;
    EXPECT_TRUE(Pixels(player) == played[target]) << "seek to " << target;
    PlayAndWait(player, record);
    for (int64_t next = target + 1; next <= target + 3; ++next) {
      StepFrame();
      EXPECT_TRUE(Pixels(player) == played[next]) << next << ", after a seek to " << target;
    }
    player.Pause();
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, VideoSeekTest, ::testing::Values("libx264", "mpeg4"));

class SeekPictureTest : public MediaTest {};

// A seek completed by the decoder's event (before the frame's update) leaves the target on the
// texture; a clock that ran on meanwhile (the sound keeps playing through a seek) must not
// replace it with a later frame before it has been drawn once.
TEST_F(SeekPictureTest, TheTargetIsTheFirstPictureEvenWhenTheClockRanOnBeforeItWasDrawn) {
  ClipSpec clipSpec;
  clipSpec.frames = 45;
  VideoPlayer& player = NewPlayer(SharedClip(clipSpec).string());
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  StepFrame();
  StepFrame();
  size_t seeks = record.Count("seek");
  player.SetFrame(30);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (record.Count("seek") == seeks && std::chrono::steady_clock::now() < deadline) {
    runtime.Events().WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
    runtime.Events().Deliver();  // the events alone, as the frame's step 2 delivers them
  }
  ASSERT_EQ(record.Count("seek"), seeks + 1) << "the seek completes from the decoder's event";
  runtime.Step(0.25);  // frames 31 to 37 are due by now
  EXPECT_EQ(ShownNumber(player), 30);
  StepFrame();
  EXPECT_GT(ShownNumber(player), 30) << "playback goes on";
}

engine::DecodedFrame Item(int serial) { return engine::DecodedFrame{nullptr, serial, 0, 0, false, 0}; }

TEST(FrameQueueTest, AfterAClearPicturesOfOlderSerialsAreDroppedEvenOneWaitingForRoom) {
  engine::FrameQueue frames(2);
  ASSERT_TRUE(frames.Push(Item(0)));
  ASSERT_TRUE(frames.Push(Item(0)));
  std::atomic<bool> pushed{false};
  std::thread decoder([&] { pushed = frames.Push(Item(0)); });  // waits: the queue is full

  frames.Clear(1);
  decoder.join();
  EXPECT_TRUE(pushed) << "a stale picture counts as handed over";
  EXPECT_EQ(frames.size(), 0u) << "and takes no place the seek's target needs";

  ASSERT_TRUE(frames.Push(Item(1)));
  ASSERT_TRUE(frames.Push(Item(0)));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames.Peek()->serial, 1);
}

}  // namespace
}  // namespace media_test
