// Lockstep runs (Runtime::Run on a manual clock with the clock held while a silent player
// prepares, as the app sets it up): the outcome of a preparation arrives at the engine time of
// the Play() that asked for it, so a script's "frames N" after a choice means the same on a fast
// and a slow machine. A source that never opens holds the clock for the hold's limit once.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "MediaTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace media_test {
namespace {

using engine::VideoPlayer;

constexpr int kPlayFrame = 3;      // the frame whose input step calls Play()
constexpr int kLastFrame = 300;    // a run that gets this far without its event has failed
constexpr double kStep = 1.0 / 60;  // Run()'s step at the runtime's default 60 fps

class LockstepHoldTest : public MediaTest {
 protected:
  void HoldWhilePreparing(std::chrono::milliseconds limit) {
    runtime.SetClockHold([] { return VideoPlayer::AnyPacedPlayerPreparing(); }, "a video to prepare", limit);
  }

  // Runs the loop: Play() in frame kPlayFrame, a quit once `done` holds or at frame `lastFrame`.
  void RunPlaying(VideoPlayer& player, const std::function<bool()>& done, int lastFrame = kLastFrame) {
    runtime.SetInputStep([&, lastFrame] {
      auto frame = engine::Time::frameCount();
      if (frame == kPlayFrame) {
        player.Play();
        playedAt = engine::Time::time();
      }
      if ((frame > kPlayFrame && done()) || frame >= static_cast<uint64_t>(lastFrame)) {
        runtime.Quit();
      }
    });
    runtime.Run();
  }

  double playedAt = -1;  // engine seconds at the Play()
  LocalHttpServer server;
};

struct Outcome {
  std::string name;
  bool clip;  // a real clip, else a file that is not there
};
void PrintTo(const Outcome& outcome, std::ostream* out) { *out << outcome.name; }

class LockstepOutcomeTest : public LockstepHoldTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(LockstepOutcomeTest, APreparationEndsAtTheEngineTimeOfThePlay) {
  bool clip = GetParam().clip;
  VideoPlayer& player = NewPlayer(clip ? SharedClip().string() : (temp.path() / "missing.mp4").string());
  double endedAt = -1;
  int shown = -2;
  auto ended = [&](VideoPlayer&) {
    endedAt = engine::Time::time();
    shown = ShownNumber(player);
  };
  auto started = player.started.Subscribe(ended);
  auto failed = player.errorReceived.Subscribe([&](VideoPlayer& p, const std::string&) { ended(p); });
  HoldWhilePreparing(std::chrono::seconds(20));
  RunPlaying(player, [&] { return endedAt >= 0; });

  ASSERT_GE(endedAt, 0) << "the preparation did not end within " << kLastFrame << " frames";
  EXPECT_DOUBLE_EQ(endedAt, playedAt);
  EXPECT_FALSE(VideoPlayer::AnyPacedPlayerPreparing());
  EXPECT_EQ(player.isPlaying(), clip);
  if (clip) {
    EXPECT_EQ(shown, 0);  // the first picture is up when playing starts
  }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LockstepOutcomeTest,
                         ::testing::Values(Outcome{"Started", true}, Outcome{"Failed", false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(LockstepHoldTest, ASourceThatNeverOpensHoldsTheClockOnceForTheLimit) {
  server.Stall("/slow.mp4");
  VideoPlayer& player = NewPlayer(server.url("/slow.mp4"));
  engine::LogCapture log;
  HoldWhilePreparing(std::chrono::milliseconds(300));
  RunPlaying(player, [] { return false; }, 30);

  EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                      "Runtime: the clock waited 0.3 s of real time for a video to prepare; it goes on"),
            1u);
  EXPECT_EQ(engine::Time::frameCount(), 30u);
  EXPECT_NEAR(engine::Time::time(), 30 * kStep, 1e-9);
  EXPECT_FALSE(player.isPrepared());
  EXPECT_TRUE(VideoPlayer::AnyPacedPlayerPreparing());
}

// Only players the engine's clock will pace count, and only until their preparation ends in
// any way: a stop or a destroyed object ends it too.
TEST_F(LockstepHoldTest, OnlySilentPlayersPreparingCount) {
  server.Stall("/slow.mp4");
  VideoPlayer& withSound = NewPlayer(server.url("/slow.mp4"), true);
  withSound.Prepare();
  EXPECT_FALSE(VideoPlayer::AnyPacedPlayerPreparing());

  VideoPlayer& first = NewPlayer(server.url("/slow.mp4"));
  VideoPlayer& second = NewPlayer(server.url("/slow.mp4"));
  first.Prepare();
  second.Prepare();
  EXPECT_TRUE(VideoPlayer::AnyPacedPlayerPreparing());
  first.Stop();
  EXPECT_TRUE(VideoPlayer::AnyPacedPlayerPreparing());
  engine::SceneObject::Destroy(second.sceneObject());
  StepFrame();
  EXPECT_FALSE(VideoPlayer::AnyPacedPlayerPreparing());

  VideoPlayer::SetPaceByEngineClock(true);  // lockstep: the sound player is silent too
  withSound.Prepare();
  EXPECT_TRUE(VideoPlayer::AnyPacedPlayerPreparing());
  VideoPlayer::SetPaceByEngineClock(false);
}

// The pacing flag is process-wide; a run, or a test that fails before it switches the flag off,
// must not leave it to the next runtime.
TEST(ProcessStateTest, EachRuntimeStartsAndEndsWithThePacingFlagOff) {
  VideoPlayer::SetPaceByEngineClock(true);
  {
    engine::Runtime runtime{engine::Runtime::Options{.manualClock = true}};
    EXPECT_FALSE(VideoPlayer::paceByEngineClock()) << "a new runtime starts unpaced";
    VideoPlayer::SetPaceByEngineClock(true);
    EXPECT_TRUE(VideoPlayer::paceByEngineClock());
  }
  EXPECT_FALSE(VideoPlayer::paceByEngineClock()) << "and leaves nothing behind";
}

}  // namespace
}  // namespace media_test
