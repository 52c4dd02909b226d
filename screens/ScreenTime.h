#pragma once
// UXUI::ScreenTime: how long the child watched today, against a grown-up's daily limit and
// bedtime, kept in the stored preferences so it outlives the run (every write is atomic, see
// engine::PlayerPrefs). No screen of its own: the play scene asks it whether a break is due.
//
// Time counts only while an episode plays (the caller feeds Count() with the frames' game
// time), per local calendar day. The wall clock is never trusted to run forwards: the latest
// local time seen is kept, and a clock set back reads as that time, so it neither opens a new
// day nor leaves a bedtime (it counts from there on as the clock moves on again).
//
// Keys, beside the launch flag and the resume keys:
//   "screen_time"        text "<latest local time seen>/<watched ms that day>/<lifted until>",
//                        the two times as local seconds since 1970-01-01 00:00; one value, so
//                        the day and its count are always written together
//   "screen_time_limit"  integer minutes a day: 15, 30, 45, 60 or 90; anything else is off
//   "bedtime"            text "HH:MM-HH:MM", the bedtime and its end (e.g. "19:30-07:00");
//                        absent, or not of that form, is off
// A damaged "screen_time" counts as nothing watched, seen now.
//
// Main thread only (the preferences themselves are safe from any thread).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace UXUI {

class ScreenTime {
 public:
  // A local wall-clock time: seconds since 1970-01-01 00:00 of the local calendar (a time
  // zone's offset and summer time already applied), so a day is every 86400 of them.
  using LocalSeconds = int64_t;
  using WallClock = std::function<LocalSeconds()>;

  static constexpr int64_t kSecondsPerDay = 86400;
  // The limits a grown-up may choose, minutes; 0 is off.
  static constexpr int32_t kLimits[] = {0, 15, 30, 45, 60, 90};
  // Longest an episode that was playing when the limit came may go on, seconds.
  static constexpr double kGraceSeconds = 10 * 60;
  // The watched time is written at most this often while counting, seconds.
  static constexpr double kWriteEverySeconds = 5;

  struct Bedtime {
    int32_t start = 0;  // seconds of the day it begins
    int32_t end = 0;    // seconds of the day it ends (earlier than start: the next morning)
  };

  // The local time now, from the system's clock and time zone.
  static LocalSeconds SystemLocalTime();

  // The keeper reads the stored count and settings at once; `clock` defaults to the system's.
  explicit ScreenTime(WallClock clock = SystemLocalTime);

  // Adds `seconds` of playing (negative, NaN and over a minute at once are ignored: one frame
  // never plays that long). Writes the count every kWriteEverySeconds and when the limit comes.
  void Count(double seconds);
  // Writes the count if anything counted since the last write (the way out, a quit).
  void Flush();

  // Seconds watched on the current day.
  double WatchedToday();
  bool LimitReached();
  bool InBedtime();
  // A break is due: the limit reached or bedtime, and no grown-up lifted it for now.
  bool BreakDue();
  // Seconds counted since the break fell due in this run (the grace of the episode playing).
  double OverSeconds() const { return _overSeconds; }
  // A grown-up passed the gate: no break until what made it due ends, the day of a reached
  // limit (the next midnight) or the night of a bedtime (its end), whichever is later.
  void Lift();

  // The settings; both are read afresh by every question above.
  static int32_t Limit();  // minutes, 0 off
  static bool SetLimit(int32_t minutes);
  static std::optional<Bedtime> ReadBedtime();
  static bool SetBedtime(std::optional<Bedtime> bedtime);
  // "HH:MM-HH:MM" for a bedtime, and back; none for anything else.
  static std::string FormatBedtime(Bedtime bedtime);
  static std::optional<Bedtime> ParseBedtime(const std::string& text);

  static constexpr const char* kRecordKey = "screen_time";
  static constexpr const char* kLimitKey = "screen_time_limit";
  static constexpr const char* kBedtimeKey = "bedtime";

 private:
  // Reads the clock and moves the latest time seen on; a new day starts its count at 0.
  LocalSeconds Now();
  // `soon`: the file is written on the thread pool (the writes every kWriteEverySeconds).
  void Write(bool soon = false);

  WallClock _clock;
  LocalSeconds _latest = 0;
  double _watched = 0;  // seconds watched on the day of _latest
  LocalSeconds _liftedUntil = 0;
  double _unwritten = 0;  // seconds counted since the last write
  double _overSeconds = 0;
  bool _dirty = false;
};

}  // namespace UXUI
