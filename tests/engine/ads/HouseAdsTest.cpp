// The ad network's local backend end to end: loads that finish on the ad thread after their
// delay, the interstitial's overlay on the main thread and its close button raising the closed
// event on the ad thread, banners at the screen's edge, artwork and generated pictures, and an
// SDK with no fill. The runtime is headless at 1920 x 1080 with a real event system, so the
// close button is tapped as a finger would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/ads/AdCreative.h"
#include "engine/ads/AdThread.h"
#include "engine/ads/BannerView.h"
#include "engine/ads/HouseAdViews.h"
#include "engine/ads/InterstitialAd.h"
#include "engine/ads/MobileAds.h"
#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/net/NetTestHelpers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFixture.h"
#include "support/TempDir.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// The app id joins its two numbers with "~" where the ad unit id uses "/"; Initialize refuses the
// slash form, so the two constants cannot be swapped.
constexpr const char* kAppId = "ca-app-pub-0000000000000000~1000000002";
constexpr const char* kUnit = "ca-app-pub-0000000000000000/2000000001";
// One value serves as the configured load delay, as the least time a load may take, and, tripled,
// as the wait that shows no load arrives.
constexpr auto kDelay = 30ms;

// What the closed event saw: the threads it ran on and its senders.
struct ClosedCalls {
  std::mutex mutex;  // guards threads and senders
  std::vector<std::thread::id> threads;
  std::vector<InterstitialAd> senders;

  // Keeps a copy of the sender, so the later comparison with the ad holds only if a copy compares
  // equal to the ad it was made from. It runs on whichever thread raises the event, hence the
  // lock.
  void Record(InterstitialAd& sender) {
    std::lock_guard lock(mutex);
    threads.push_back(std::this_thread::get_id());
    senders.push_back(sender);
  }
  // Locks the mutex itself, and std::mutex is not recursive: calling this while already holding
  // the lock is undefined behaviour.
  size_t Count() {
    std::lock_guard lock(mutex);
    return threads.size();
  }
};

class HouseAdsTest : public ::testing::Test {
 protected:
  // The members are built before this body, so the folder and the runtime already exist here.
  // Configure comes before Initialize. The check is an EXPECT because a fatal ASSERT cannot be
  // used in a constructor.
  HouseAdsTest() {
    Resources::SetRoot(resources.path());
    MobileAds::Configure(HouseAdSettings{.fill = true,
                                         .ads = {{"com.example.first", "Ads/house_1"}, {"com.example.second", "Ads/house_2"}},
                                         .loadDelay = std::chrono::duration_cast<std::chrono::milliseconds>(kDelay)});
    EXPECT_TRUE(MobileAds::Initialize(kAppId));
  }
  // This body runs before the members are destroyed, so the SDK shuts down while the runtime still
  // exists, and the resource root is reset before its temporary folder goes.
  ~HouseAdsTest() override {
    MobileAds::Shutdown();
    MobileAds::Configure({});
    Resources::SetRoot({});
  }

  bool RunUntil(const std::function<bool()>& done) { return net_test::RunUntil(world.runtime, done, 5s); }
  // Waits without running frames: what becomes true here happened off the main thread.
  static bool WaitOffMainThread(const std::function<bool()>& done) { return net_test::WaitOffMainThread(done); }
  // Builds the rectangle from two opposite corners: (0, 60) and (1920, 1020) give x 0, y 60, width
  // 1920, height 960. The cast is unchecked, so the object must have a RectTransform.
  static Rect ScreenRect(const SceneObject& object) {
    auto corners = static_cast<const RectTransform&>(object.transform()).GetWorldCorners();
    return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
  }

  testing_support::TempDir resources;
  ui_test::UiWorld world{1920, 1080};
  LogCapture log;
};

}  // namespace

TEST_F(HouseAdsTest, AnInterstitialLoadsShowsAndClosesWithItsEventOnTheAdThread) {
  InterstitialAd ad(kUnit);
  ClosedCalls closed;
  ad.OnAdClosed().Add([&](InterstitialAd& sender, const AdEventArgs&) { closed.Record(sender); });

  // Taken before LoadAd, so the measured time covers the whole delay and cannot come out shorter
  // than it.
  auto asked = std::chrono::steady_clock::now();
  ad.LoadAd(AdRequest::Builder().Build());
  EXPECT_EQ(ad.state(), InterstitialAd::State::Loading);
  ad.Show();  // not loaded yet: ignored
  ASSERT_TRUE(WaitOffMainThread([&] { return ad.IsLoaded(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - asked, kDelay);
  EXPECT_EQ(SceneObject::Find(HouseAdViews::kInterstitialName), nullptr);

  ad.Show();
  // Show uses up the loaded ad at once, on the calling thread, although the overlay appears only
  // with the next frame.
  EXPECT_FALSE(ad.IsLoaded());
  EXPECT_EQ(SceneObject::Find(HouseAdViews::kInterstitialName), nullptr) << "UI is built on the main thread";
  world.runtime.Step(1.0 / 60);
  SceneObject* overlay = SceneObject::Find(HouseAdViews::kInterstitialName);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->GetComponent<Canvas>()->sortingOrder(), HouseAdViews::kInterstitialSortingOrder);
  EXPECT_TRUE(overlay->keptAcrossScenes());
  // The button must be large enough for a finger and lie wholly inside the right and top edges,
  // since y grows upwards.
  Rect close = ScreenRect(*SceneObject::Find(HouseAdViews::kCloseButtonName));
  EXPECT_GE(close.width, 96);
  EXPECT_GE(close.height, 96);
  EXPECT_LE(close.xMax(), 1920);
  EXPECT_LE(close.yMax(), 1080);
  EXPECT_EQ(closed.Count(), 0u);

  world.Tap(HouseAdViews::kCloseButtonName);
  ASSERT_TRUE(WaitOffMainThread([&] { return closed.Count() == 1; }));
  // The test steps no frame of its own after the tap, so the tap alone must have taken the overlay
  // down.
  EXPECT_EQ(SceneObject::Find(HouseAdViews::kInterstitialName), nullptr);
  EXPECT_EQ(ad.state(), InterstitialAd::State::Closed);
  // The vectors are read directly from here on, so the lock is needed; it is taken only after the
  // last call to Count, which locks too.
  std::lock_guard lock(closed.mutex);
  EXPECT_NE(closed.threads[0], std::this_thread::get_id());
  EXPECT_TRUE(closed.senders[0] == ad);
}

TEST_F(HouseAdsTest, TheOverlayIsOnTopOfTheAppAndCatchesEveryTouch) {
  auto& appCanvas = world.MakeCanvas("App", 100);
  // A full-screen image puts something of the app's under every probed point, so a hit on the
  // overlay shows that the overlay wins.
  world.MakeImage("AppButton", appCanvas, {.size = {1920, 1080}});
  InterstitialAd ad(kUnit);
  ad.LoadAd(AdRequest::Builder().Build());
  ASSERT_TRUE(WaitOffMainThread([&] { return ad.IsLoaded(); }));
  ad.Show();
  world.runtime.Step(1.0 / 60);

  for (Vector2 point : {Vector2{5, 5}, Vector2{960, 540}, Vector2{1915, 5}}) {
    SceneObject* hit = EventSystem::Raycast(point);
    ASSERT_NE(hit, nullptr);
    // The ray may hit any child of the overlay, so the root of the hit object is compared, not the
    // object itself.
    EXPECT_EQ(&hit->root(), SceneObject::Find(HouseAdViews::kInterstitialName)) << point.x << "," << point.y;
  }
}

TEST_F(HouseAdsTest, PackagedArtworkIsShownAndAMissingOneIsDrawnWithTheTitle) {
  std::filesystem::create_directories(resources / "Ads");
  // 8 x 4 pixels of 4 bytes make 128 bytes. Each pixel becomes (200, 0, 0, 255), so the pixel
  // checked below does not depend on row order.
  std::vector<uint8_t> rgba(8 * 4 * 4, 0);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 200, rgba[i + 3] = 255;
  }
  // The temporary stream closes at the end of this statement, so the file is complete before Load
  // opens it.
  std::ofstream(resources / "Ads/house_1.png", std::ios::binary) << net_test::EncodePng(8, 4, rgba);

  AdCreative packaged = AdCreative::Load({"com.example.first", "Ads/house_1"});
  ASSERT_NE(packaged.picture, nullptr);
  EXPECT_FALSE(packaged.generated);
  EXPECT_EQ(packaged.picture->width(), 8);
  EXPECT_EQ(packaged.picture->GetPixel(3, 2), (Color32{200, 0, 0, 255}));

  std::ofstream(resources / "Ads/house_2.png", std::ios::binary) << "not a png";
  AdCreative damaged = AdCreative::Load({"com.example.second", "Ads/house_2"});
  EXPECT_TRUE(damaged.generated);
  EXPECT_TRUE(log.ContainsPart("house ad: cannot decode "));
  // The file starts with a PNG signature and is then stretched to 64 << 30 bytes, which is 64 GiB,
  // so its size is what gets it refused.
  std::ofstream(resources / "Ads/house_4.png", std::ios::binary) << "\x89PNG\r\n\x1a\n";
  std::filesystem::resize_file(resources / "Ads/house_4.png", uint64_t{64} << 30);  // sparse: no disk
  AdCreative oversized = AdCreative::Load({"com.example.fourth", "Ads/house_4"});
  EXPECT_TRUE(oversized.generated) << "refused before it is read";
  EXPECT_TRUE(log.ContainsPart("house_4.png: it holds 64 GiB, more than the 32 MiB a picture may hold"));
  AdCreative missing = AdCreative::Load({"com.example.third", "Ads/house_3"});
  ASSERT_NE(missing.picture, nullptr);
  EXPECT_TRUE(missing.generated);
  EXPECT_EQ(missing.picture->width(), AdCreative::kPlaceholderWidth);
  EXPECT_NE(missing.picture->GetPixel(320, 180), missing.picture->GetPixel(0, 0)) << "a frame around a picture";

  // The first load serves house_1 (the artwork), the second house_2 (drawn, with its title).
  for (const char* title : {"", "com.example.second"}) {
    // Each pass makes a new ad and still gets the next entry, so the turn is kept outside the ad;
    // the direct AdCreative::Load calls above do not advance it.
    InterstitialAd ad(kUnit);
    ad.LoadAd(AdRequest::Builder().Build());
    ASSERT_TRUE(WaitOffMainThread([&] { return ad.IsLoaded(); }));
    ad.Show();
    world.runtime.Step(1.0 / 60);
    SceneObject* picture = SceneObject::Find("HouseInterstitialPicture");
    ASSERT_NE(picture, nullptr);
    SceneObject* titleObject = SceneObject::Find("HouseInterstitialTitle");
    if (*title) {
      ASSERT_NE(titleObject, nullptr);
      EXPECT_EQ(titleObject->GetComponent<Text>()->text(), title);
      EXPECT_EQ(ScreenRect(*picture).width, 1920) << "a 16:9 picture fills the 16:9 screen";
    } else {
      EXPECT_EQ(titleObject, nullptr);
      EXPECT_EQ(picture->GetComponent<RawImage>()->texture()->width(), 8);
      // The 8 x 4 artwork is 2:1. At full width it is 1920 x 960, which fits in 1080; at full
      // height it would need 2160 across.
      Rect shown = ScreenRect(*picture);
      EXPECT_EQ(shown.width, 1920) << "2:1 fits the width";
      EXPECT_EQ(shown.height, 960);
    }
    // The overlay must be gone before the next pass, which looks its objects up by the same names.
    ad.Destroy();
    world.runtime.StepFrames(2);
  }
}

TEST_F(HouseAdsTest, DestroyTakesAShownOverlayAwayAndRaisesNothing) {
  InterstitialAd ad(kUnit);
  ClosedCalls closed;
  ad.OnAdClosed().Add([&](InterstitialAd& sender, const AdEventArgs&) { closed.Record(sender); });
  ad.LoadAd(AdRequest::Builder().Build());
  ASSERT_TRUE(WaitOffMainThread([&] { return ad.IsLoaded(); }));
  ad.Show();
  world.runtime.Step(1.0 / 60);
  ASSERT_NE(SceneObject::Find(HouseAdViews::kInterstitialName), nullptr);

  ad.Destroy();
  world.runtime.StepFrames(2);
  EXPECT_EQ(SceneObject::Find(HouseAdViews::kInterstitialName), nullptr);
  // A destroyed ad ignores a new load. The sleep of 90 ms, three delays, gives a load time to
  // arrive if one had been started.
  ad.LoadAd(AdRequest::Builder().Build());
  std::this_thread::sleep_for(kDelay * 3);
  EXPECT_EQ(ad.state(), InterstitialAd::State::Destroyed);
  EXPECT_EQ(closed.Count(), 0u);
}

TEST_F(HouseAdsTest, ABannerSitsAtTheBottomAndFollowsShowAndHide) {
  BannerView banner(kUnit, AdSize::Banner, AdPosition::Bottom);
  banner.LoadAd(AdRequest::Builder().Build());
  // Hiding before the load finishes must be remembered. The two frames stepped below give a banner
  // the chance to be built, so finding none means it is hidden and not merely late.
  banner.Hide();
  ASSERT_TRUE(WaitOffMainThread([&] { return banner.IsLoaded(); }));
  world.runtime.StepFrames(2);
  EXPECT_EQ(SceneObject::Find(HouseAdViews::kBannerName), nullptr) << "hidden before it loaded";

  banner.Show();
  world.runtime.Step(1.0 / 60);
  SceneObject* strip = SceneObject::Find("HouseBannerStrip");
  ASSERT_NE(strip, nullptr);
  Rect rect = ScreenRect(*strip);
  // The strip is 320 x 50 dp scaled to canvas units. It is centred, as 960 is half of 1920, and y
  // 0 is the bottom edge.
  EXPECT_EQ(rect.width, 320 * HouseAdViews::kCanvasUnitsPerDp);
  EXPECT_EQ(rect.height, 50 * HouseAdViews::kCanvasUnitsPerDp);
  EXPECT_EQ(rect.y, 0) << "on the bottom edge";
  EXPECT_EQ(rect.center().x, 960);

  banner.Hide();
  world.runtime.Step(1.0 / 60);
  EXPECT_EQ(SceneObject::Find(HouseAdViews::kBannerName), nullptr);
  // Show and Destroy fall in the same frame, and Destroy must win: the next step may not leave a
  // banner behind.
  banner.Show();
  banner.Destroy();
  world.runtime.Step(1.0 / 60);
  EXPECT_EQ(SceneObject::Find(HouseAdViews::kBannerName), nullptr);
}

TEST_F(HouseAdsTest, WithoutFillOrInitialisationNothingEverLoads) {
  // Replaces the fixture's settings while the SDK is already initialised. The 1 ms delay makes the
  // 50 ms sleep below ample for a load to finish.
  MobileAds::Configure(HouseAdSettings{.fill = false, .ads = {}, .loadDelay = 1ms});
  InterstitialAd unfilled(kUnit);
  BannerView banner(kUnit, AdSize::Banner, AdPosition::Bottom);
  unfilled.LoadAd(AdRequest::Builder().Build());
  banner.LoadAd(AdRequest::Builder().Build());

  MobileAds::Shutdown();
  EXPECT_FALSE(MobileAds::IsInitialized());
  EXPECT_EQ(MobileAds::AppId(), "");
  // Fill is on again but Initialize is not called, so this load meets an SDK that is shut down.
  // The fixture's destructor calls Shutdown once more, so a repeated call must be harmless.
  MobileAds::Configure(HouseAdSettings{.fill = true, .ads = {}, .loadDelay = 1ms});
  InterstitialAd early(kUnit);
  early.LoadAd(AdRequest::Builder().Build());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "InterstitialAd: LoadAd before MobileAds.Initialize; no ad will load"));

  world.runtime.StepFrames(3);
  std::this_thread::sleep_for(50ms);
  // A load without fill reports no failure through the state; it stays at Loading.
  EXPECT_EQ(unfilled.state(), InterstitialAd::State::Loading);
  EXPECT_EQ(early.state(), InterstitialAd::State::Loading);
  EXPECT_FALSE(banner.IsLoaded());
}

TEST_F(HouseAdsTest, InitializeTakesOnlyAnAppIdOfTheNetworksForm) {
  EXPECT_EQ(MobileAds::AppId(), kAppId);
  // The bad ids are an empty one, one with the slash of an ad unit, one a digit short before the
  // "~", and one ending in a letter.
  for (const char* bad : {"", "ca-app-pub-0000000000000000/1000000002", "ca-app-pub-000000000000000~1000000002",
                          "ca-app-pub-0000000000000000~100000000x"}) {
    EXPECT_FALSE(MobileAds::Initialize(bad)) << bad;
  }
  EXPECT_TRUE(log.ContainsPart("is not an app id"));
  // The fixture has already initialised the SDK, and a refused id must leave the earlier one in
  // place.
  EXPECT_EQ(MobileAds::AppId(), kAppId);
}

TEST(AdThread, RunsTasksByDueTimeAndDropsWhatIsLeftAtStop) {
  AdThread thread;
  std::mutex mutex;
  std::vector<int> order;
  auto note = [&](int n) {
    // n is copied because note's parameter is gone by the time the task runs; the mutex and the
    // vector are captured by reference and outlive the tasks.
    return [&, n] {
      std::lock_guard lock(mutex);
      order.push_back(n);
    };
  };
  std::atomic<bool> onAdThread{false};
  // Posted first but due last, so it must run after 1 and 2, which have no delay and keep the
  // order they were posted in.
  thread.Post(note(3), 30ms);
  thread.Post(note(1));
  thread.Post(note(2));
  thread.Post([&] { onAdThread = thread.IsCurrent(); });
  // Due long after the sleep ends, so this task is still queued at Stop, which must drop it and
  // not wait ten seconds.
  thread.Post(note(99), 10s);
  std::this_thread::sleep_for(120ms);
  // thread is declared before the mutex and the vector, so it is destroyed after them; stopping it
  // here keeps tasks from touching them once they are gone. The unlocked read of order below also
  // relies on no task running after Stop returns.
  thread.Stop();
  EXPECT_FALSE(thread.Post(note(100)));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(onAdThread);
  EXPECT_FALSE(thread.IsCurrent());
}
