// Ending a playback at awkward moments: Stop or a new Prepare while the source is still being
// opened, destroying the player's object while it decodes, and subscribers that go away. Each
// must end the worker threads promptly (ASan checks for leaks) and send nothing afterwards.

#include <gtest/gtest.h>

#include <functional>

#include "MediaTestSupport.h"

namespace media_test {
namespace {

using engine::VideoPlayer;
using Clock = std::chrono::steady_clock;

class VideoLifecycleTest : public MediaTest {
 protected:
  // Seconds a call takes.
  template <class F>
  static double Seconds(F&& call) {
    auto start = Clock::now();
    call();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  // Runs frames for a while so that anything still posted would arrive.
  void Settle() { PumpUntil([] { return false; }, std::chrono::milliseconds(100)); }

  LocalHttpServer server;
};

TEST_F(VideoLifecycleTest, StopWhilePreparingEndsAtOnceAndSendsNothing) {
  server.Stall("/slow.mp4");
  VideoPlayer& player = NewPlayer(server.url("/slow.mp4"));
  EventRecord record(player);
  player.Play();
  ASSERT_TRUE(PumpUntil([&] { return server.stalledRequests() == 1; }));
  EXPECT_FALSE(player.isPrepared());

  EXPECT_LT(Seconds([&] { player.Stop(); }), 2.0);  // the open is interrupted, not waited out
  Settle();
  EXPECT_TRUE(record.events().empty());
  EXPECT_FALSE(player.isPlaying());
}

TEST_F(VideoLifecycleTest, ANewSourceWhilePreparingReplacesTheOldOne) {
  server.Stall("/slow.mp4");
  VideoPlayer& player = NewPlayer(server.url("/slow.mp4"));
  EventRecord record(player);
  player.Prepare();
  ASSERT_TRUE(PumpUntil([&] { return server.stalledRequests() == 1; }));

  player.SetUrl(SharedClip().string());
  PrepareAndWait(player);
  Settle();
  EXPECT_EQ(record.events(), std::vector<std::string>{"prepared"});
  EXPECT_EQ(player.frameCount(), 30u);
  EXPECT_EQ(ShownNumber(player), 0);
}

TEST_F(VideoLifecycleTest, PrepareAgainWhilePreparingStartsOver) {
  VideoPlayer& player = NewPlayer(SharedClip().string());
  EventRecord record(player);
  for (int n = 0; n < 5; ++n) {
    player.Prepare();  // each one ends the one before, wherever it was
    runtime.Step(0);
  }
  ASSERT_TRUE(PumpUntil([&] { return player.isPrepared(); }));
  Settle();
  EXPECT_EQ(record.Count("prepared"), 1u);
}

TEST_F(VideoLifecycleTest, DestroyingThePlayersObjectWhileDecodingEndsEverything) {
  ClipSpec longer;
  longer.frames = 90;
  VideoPlayer& player = NewPlayer(SharedClip(longer).string());
  player.SetLooping(true);
  player.sendFrameReadyEvents = true;
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  StepFrame();
  StepFrame();

  size_t events = record.events().size();
  EXPECT_LT(Seconds([&] {
              engine::SceneObject::Destroy(player.sceneObject());
              runtime.Step(1.0 / 30);  // destroyed at the end of this frame
            }),
            2.0);
  Settle();
  EXPECT_EQ(record.events().size(), events);  // an object waiting to be destroyed is not updated
  record.Unsubscribe();  // tokens that outlive their player end harmlessly
}

TEST_F(VideoLifecycleTest, DestroyingWhilePreparingOverTheNetworkDoesNotWait) {
  server.Stall("/slow.mp4");
  VideoPlayer& player = NewPlayer(server.url("/slow.mp4"));
  EventRecord record(player);
  player.Prepare();
  ASSERT_TRUE(PumpUntil([&] { return server.stalledRequests() == 1; }));
  EXPECT_LT(Seconds([&] {
              engine::SceneObject::Destroy(player.sceneObject());
              runtime.Step(0);
            }),
            2.0);
  Settle();
  EXPECT_TRUE(record.events().empty());
}

TEST_F(VideoLifecycleTest, ASubscriberThatUnsubscribesIsNotCalledAgain) {
  VideoPlayer& player = NewPlayer(SharedClip().string());
  player.sendFrameReadyEvents = true;
  std::vector<int64_t> first;
  std::vector<int64_t> second;
  engine::Subscription secondToken;
  engine::Subscription firstToken = player.frameReady.Subscribe([&](VideoPlayer&, int64_t frame) {
    first.push_back(frame);
    if (frame == 2) {
      secondToken.Reset();  // ends the later subscriber before it hears frame 2
    }
  });
  secondToken = player.frameReady.Subscribe([&](VideoPlayer&, int64_t frame) { second.push_back(frame); });
  EventRecord record(player);
  PrepareAndWait(player);
  PlayAndWait(player, record);
  for (int n = 0; n < 4; ++n) {
    StepFrame();
  }
  EXPECT_EQ(first, (std::vector<int64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(second, (std::vector<int64_t>{0, 1}));
}

TEST_F(VideoLifecycleTest, ACopiedPlayerHasTheSettingsButNoPlaybackOrSubscribers) {
  VideoPlayer& player = NewPlayer(SharedClip().string());
  player.SetLooping(true);
  player.renderMode = engine::VideoRenderMode::MaterialOverride;
  EventRecord record(player);
  PrepareAndWait(player);

  engine::SceneObject& copy = engine::SceneObject::Instantiate(player.sceneObject());
  auto* copied = copy.GetComponent<VideoPlayer>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->url(), player.url());
  EXPECT_TRUE(copied->isLooping());
  EXPECT_EQ(copied->renderMode, engine::VideoRenderMode::MaterialOverride);
  EXPECT_FALSE(copied->isPrepared());
  EXPECT_EQ(copied->prepareCompleted.connectionCount(), 0u);
  EXPECT_EQ(copied->texture(), nullptr);
}

// Whatever phase a playback is stopped in, the next one starts from nothing: no request to play,
// no seek, no position, no counters and no event of the first reach it.
TEST_F(VideoLifecycleTest, APlaybackStoppedInAnyPhaseLeavesNothingToTheNext) {
  using Phase = VideoPlayer::Phase;
  struct Case {
    const char* name;
    std::function<void(VideoPlayer&, EventRecord&)> reach;
    Phase phase;
  };
  const std::vector<Case> cases = {
      {"asked to play while preparing", [](VideoPlayer& player, EventRecord&) { player.Play(); }, Phase::Preparing},
      {"playing, with dropped frames",
       [&](VideoPlayer& player, EventRecord& record) {
         PrepareAndWait(player);
         PlayAndWait(player, record);
         runtime.Step(4.0 / 30);
       },
       Phase::Playing},
      {"seeking while playing",
       [&](VideoPlayer& player, EventRecord& record) {
         PrepareAndWait(player);
         PlayAndWait(player, record);
         player.SetFrame(20);
       },
       Phase::Seeking},
      {"paused",
       [&](VideoPlayer& player, EventRecord& record) {
         PrepareAndWait(player);
         PlayAndWait(player, record);
         StepFrame();
         player.Pause();
       },
       Phase::Paused},
      {"at the end",
       [&](VideoPlayer& player, EventRecord& record) {
         PrepareAndWait(player);
         PlayAndWait(player, record);
         for (int n = 0; n < 40 && player.phase() != Phase::Ended; ++n) {
           StepFrame();
         }
       },
       Phase::Ended},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoPlayer& player = NewPlayer(SharedClip().string());
    player.sendFrameReadyEvents = true;
    {
      EventRecord first(player);
      c.reach(player, first);
      ASSERT_EQ(player.phase(), c.phase);
    }
    player.Stop();
    EXPECT_EQ(player.phase(), Phase::Idle);
    EXPECT_EQ(player.frame(), -1);
    EXPECT_EQ(player.time(), 0.0);
    EventRecord second(player);
    Settle();
    EXPECT_TRUE(second.events().empty());

    PrepareAndWait(player);
    StepFrame();  // a play request left over would start it
    Settle();
    EXPECT_EQ(second.events(), (std::vector<std::string>{"prepared", "frame 0"}));
    EXPECT_EQ(player.phase(), Phase::Paused);
    EXPECT_EQ(player.frame(), 0);
    EXPECT_EQ(player.time(), 0.0);
    EXPECT_EQ(ShownNumber(player), 0);
    EXPECT_EQ(player.presentedFrames(), 1u);
    EXPECT_EQ(player.droppedFrames(), 0u);

    PlayAndWait(player, second);
    StepFrame();
    EXPECT_EQ(player.phase(), Phase::Playing);
    EXPECT_EQ(ShownNumber(player), 1);
  }
}

}  // namespace
}  // namespace media_test
