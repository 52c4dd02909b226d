// The screen-time keeper under the engine's manual clock and a wall clock the test sets: time
// counts only in frames in which an episode plays, per local day; a clock set back neither
// opens a new day nor ends a bedtime; the count and a grown-up's lift outlive a restart (a new
// keeper on the same preference file).

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/data/PlayerPrefs.h"
#include "screens/ScreenTime.h"
#include "screens/ScreenTimeBreak.h"
#include "screens/ScreenTimeCounter.h"
#include "support/TempDir.h"

namespace screens_test {
namespace {

using UXUI::ScreenTime;

// Local seconds of a calendar day and clock time.
ScreenTime::LocalSeconds At(int year, unsigned month, unsigned day, int hour, int minute) {
  auto days = std::chrono::sys_days(std::chrono::year(year) / month / day).time_since_epoch().count();
  return static_cast<ScreenTime::LocalSeconds>(days) * 86400 + (hour * 60 + minute) * 60;
}

class ScreenTimeTest : public ::testing::Test {
 protected:
  ScreenTimeTest() : runtime(engine::Runtime::Options{.manualClock = true}) {
    engine::PlayerPrefs::Open(temp / "prefs.json");
    wall = At(2026, 12, 25, 18, 0);
    Restart();
  }
  ~ScreenTimeTest() override { engine::PlayerPrefs::Close(); }

  // A new run of the app: the preference file read afresh, a new keeper and counter.
  void Restart() {
    if (counterObject) {
      engine::SceneObject::Destroy(*counterObject);
      runtime.Step(0.1);
    }
    engine::PlayerPrefs::Close();
    engine::PlayerPrefs::Open(temp / "prefs.json");
    keeper = std::make_shared<ScreenTime>([this] { return wall; });
    counterObject = &engine::SceneObject::Create("ScreenTime");
    counterObject->AddComponent<UXUI::ScreenTimeCounter>().Setup(keeper, [this] { return playing; });
  }

  // `seconds` of frames of 0.2 s; the wall clock moves with them. The first frame of a run of
  // playing does not count (its step may span a sleep), so a run counts 0.2 s less.
  void Run(double seconds, bool play) {
    playing = play;
    for (int frame = 0; frame < static_cast<int>(seconds * 5 + 0.5); ++frame) {
      runtime.Step(0.2);
      wall_fraction += 0.2;
      while (wall_fraction >= 1) {
        wall += 1;
        wall_fraction -= 1;
      }
    }
  }
  double Minutes() { return keeper->WatchedToday() / 60; }

  testing_support::TempDir temp;
  engine::Runtime runtime;
  ScreenTime::LocalSeconds wall = 0;
  double wall_fraction = 0;
  bool playing = false;
  std::shared_ptr<ScreenTime> keeper;
  engine::SceneObject* counterObject = nullptr;
};

TEST_F(ScreenTimeTest, CountsOnlyWhilePlayingUntilTheLimitAndAfreshOnTheNextDay) {
  ASSERT_TRUE(ScreenTime::SetLimit(15));
  Run(10 * 60, true);
  Run(20 * 60, false);  // paused or on the list: not counted
  EXPECT_NEAR(Minutes(), 10, 0.01);
  EXPECT_FALSE(keeper->BreakDue());

  Restart();  // the count outlives the run
  EXPECT_NEAR(Minutes(), 10, 0.1);
  Run(5 * 60 + 2, true);
  EXPECT_TRUE(keeper->LimitReached());
  EXPECT_TRUE(keeper->BreakDue());
  Run(60, true);  // the episode playing goes on: its time is the grace's
  EXPECT_NEAR(keeper->OverSeconds(), 60, 3);
  EXPECT_LT(keeper->OverSeconds(), ScreenTime::kGraceSeconds);

  Restart();  // the same day: still due at once
  EXPECT_TRUE(keeper->BreakDue());

  wall = At(2026, 12, 25, 23, 59);
  Run(30, true);
  EXPECT_TRUE(keeper->BreakDue());
  Run(60, true);  // past midnight: a new day with nothing watched but the last seconds
  EXPECT_LT(Minutes(), 1.0);
  EXPECT_FALSE(keeper->BreakDue());
  Restart();
  EXPECT_FALSE(keeper->BreakDue());
}

TEST_F(ScreenTimeTest, AClockSetBackGrantsNoNewTimeAndCountsOnFromTheLatestTimeSeen) {
  ASSERT_TRUE(ScreenTime::SetLimit(30));
  Run(30 * 60 + 2, true);
  ASSERT_TRUE(keeper->BreakDue());

  wall = At(2026, 12, 24, 12, 0);  // a day back
  Run(60, false);
  EXPECT_TRUE(keeper->BreakDue());
  EXPECT_NEAR(Minutes(), 30, 0.1);
  Restart();
  EXPECT_TRUE(keeper->BreakDue());
  EXPECT_NEAR(Minutes(), 30, 0.1);

  // Playing on counts into the latest day, and the day ends at its own midnight as before.
  Run(60, true);
  EXPECT_NEAR(Minutes(), 31, 0.1);
  wall = At(2026, 12, 26, 8, 0);
  EXPECT_NEAR(Minutes(), 0, 0.01);
  EXPECT_FALSE(keeper->BreakDue());
}

TEST_F(ScreenTimeTest, BedtimeFromItsStartToItsEndAcrossMidnight) {
  ASSERT_TRUE(ScreenTime::SetBedtime(ScreenTime::ParseBedtime("19:30-07:00")));
  ASSERT_EQ(engine::PlayerPrefs::GetString("bedtime"), "19:30-07:00");
  struct Case {
    int hour, minute;
    bool due;
  };
  for (auto [hour, minute, due] : {Case{12, 0, false}, Case{19, 29, false}, Case{19, 30, true}, Case{23, 59, true},
                                   Case{0, 0, true}, Case{6, 59, true}, Case{7, 0, false}}) {
    ScreenTime keeperAt([&] { return At(2027, 1, 2, hour, minute); });
    EXPECT_EQ(keeperAt.BreakDue(), due) << hour << ":" << minute;
  }

  // A clock set back out of bedtime stays in it.
  wall = At(2026, 12, 25, 20, 0);
  EXPECT_TRUE(keeper->BreakDue());
  wall = At(2026, 12, 25, 17, 0);
  EXPECT_TRUE(keeper->BreakDue());
}

TEST_F(ScreenTimeTest, AGrownUpsLiftHoldsUntilTheNextDayOrTheBedtimesEnd) {
  ASSERT_TRUE(ScreenTime::SetLimit(15));
  ASSERT_TRUE(ScreenTime::SetBedtime(ScreenTime::Bedtime{20 * 3600, 7 * 3600}));
  Run(15 * 60 + 2, true);
  ASSERT_TRUE(keeper->BreakDue());
  keeper->Lift();
  EXPECT_FALSE(keeper->BreakDue());
  Run(10 * 60, true);
  EXPECT_FALSE(keeper->BreakDue());
  Restart();
  EXPECT_FALSE(keeper->BreakDue());

  wall = At(2026, 12, 25, 20, 30);  // bedtime: the lift of the day holds until midnight
  EXPECT_FALSE(keeper->BreakDue());
  wall = At(2026, 12, 26, 0, 0);
  EXPECT_TRUE(keeper->BreakDue());
  keeper->Lift();  // in bedtime: until its end in the morning
  wall = At(2026, 12, 26, 6, 59);
  EXPECT_FALSE(keeper->BreakDue());
  wall = At(2026, 12, 26, 20, 0);
  EXPECT_TRUE(keeper->BreakDue());
}

TEST_F(ScreenTimeTest, SettingsAndRecordOfAnotherFormAreOff) {
  for (int32_t minutes : {0, 15, 30, 45, 60, 90}) {
    EXPECT_TRUE(ScreenTime::SetLimit(minutes));
    EXPECT_EQ(ScreenTime::Limit(), minutes);
  }
  EXPECT_FALSE(ScreenTime::SetLimit(20));
  engine::PlayerPrefs::SetInt("screen_time_limit", 1);
  EXPECT_EQ(ScreenTime::Limit(), 0);
  for (const char* text : {"", "19:30", "24:00-07:00", "19:30-19:30", "7:00-19:30", "19:30-07:00-08:00", "ab:cd-07:00"}) {
    EXPECT_FALSE(ScreenTime::ParseBedtime(text)) << text;
  }

  // A damaged record counts as nothing watched; the launch flag and the resume keys stay.
  engine::PlayerPrefs::SetInt("app_start", 1);
  engine::PlayerPrefs::SetString("resume_3", "40000/90000");
  ScreenTime::SetLimit(15);
  for (const char* record : {"nonsense", "1/2", "x/900000/0", "1900000000/-5/0"}) {
    engine::PlayerPrefs::SetString("screen_time", record);
    Restart();
    EXPECT_EQ(Minutes(), 0) << record;
    EXPECT_FALSE(keeper->BreakDue());
  }
  Run(15 * 60 + 2, true);
  EXPECT_TRUE(keeper->BreakDue());
  EXPECT_EQ(engine::PlayerPrefs::GetInt("app_start"), 1);
  EXPECT_EQ(engine::PlayerPrefs::GetString("resume_3"), "40000/90000");
}

TEST(ScreenTimeClockTest, TheScriptedRunsClockIsALocalDateAndTimeAndNothingElse) {
  EXPECT_EQ(UXUI::ScreenTimeBreak::ParseLocalTime("2026-12-25T10:00"), 1798192800);
  EXPECT_EQ(UXUI::ScreenTimeBreak::ParseLocalTime("2024-02-29T23:59"), At(2024, 2, 29, 23, 59));
  for (const char* text : {"", "2026-12-25", "2026-12-25 10:00", "2026-02-30T10:00", "2026-12-25T24:00",
                           "2026-12-25T10:60", "+026-12-25T10:00", "2026-12-25T10:00:00"}) {
    EXPECT_FALSE(UXUI::ScreenTimeBreak::ParseLocalTime(text)) << text;
  }
}

}  // namespace
}  // namespace screens_test
