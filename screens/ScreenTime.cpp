/*
 * Adds up the seconds watched on the current local day and weighs them against a stored limit and
 * bedtime. Now() supplies the time for these questions: it never goes back, and it clears the
 * count when the day changes, so even a question can alter the state. Count() adds playing time
 * and writes the record now and then, Flush() writes what is left, and Lift() stores the time
 * until which BreakDue() answers no. The limit and bedtime are read from the preferences at each
 * question, so a changed setting takes effect without a call here.
 */
#include "screens/ScreenTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/PlayerPrefs.h"
#include "screens/ScreenUtil.h"

namespace UXUI {

namespace {

constexpr double kMillisecondsPerSecond = 1000;
// One frame never plays longer than this, seconds; more is a stall or a clock fault.
constexpr double kLongestFrame = 60;

// Empty parts are kept: "" gives one part and "1//2" three, so the callers' check of the count
// catches missing and extra fields. The parts are views into `text` and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) {
      return parts;
    }
    from = at + 1;
  }
}

// Rounds down, also before 1970, where plain division would round towards zero: -1 and -86400 are
// both day -1, and -86401 is day -2.
int64_t DayOf(ScreenTime::LocalSeconds time) {
  return time >= 0 ? time / ScreenTime::kSecondsPerDay : -((-time - 1) / ScreenTime::kSecondsPerDay) - 1;
}
int64_t SecondOfDay(ScreenTime::LocalSeconds time) { return time - DayOf(time) * ScreenTime::kSecondsPerDay; }

// "HH:MM" as seconds of the day; none for anything else.
std::optional<int32_t> ClockTime(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') {
    return std::nullopt;
  }
  for (size_t i : {0, 1, 3, 4}) {
    if (text[i] < '0' || text[i] > '9') {
      return std::nullopt;
    }
  }
  int hours = (text[0] - '0') * 10 + (text[1] - '0');
  int minutes = (text[3] - '0') * 10 + (text[4] - '0');
  if (hours > 23 || minutes > 59) {
    return std::nullopt;
  }
  // "07:30" gives (7 * 60 + 30) * 60 = 27000. "24:00" was refused above, so midnight can only be
  // "00:00".
  return (hours * 60 + minutes) * 60;
}

// The start belongs to the bedtime, the end does not. With start after end the span crosses
// midnight: for 19:30-07:00 (70200 to 25200), 23:00 (82800) passes the first test, 06:00 (21600)
// the second, and noon (43200) neither.
bool Within(const ScreenTime::Bedtime& bedtime, int64_t second) {
  if (bedtime.start <= bedtime.end) {
    return second >= bedtime.start && second < bedtime.end;
  }
  return second >= bedtime.start || second < bedtime.end;
}

}  // namespace

ScreenTime::LocalSeconds ScreenTime::SystemLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Counting days from the calendar fields, not from time_t, leaves the zone offset and summer
  // time already applied. tm_year counts from 1900 and tm_mon from 0.
  auto day = std::chrono::sys_days(std::chrono::year(local.tm_year + 1900) / (local.tm_mon + 1) / local.tm_mday);
  // A leap second (tm_sec 60) is held at 59, or 23:59:60 would already fall on the next day.
  return static_cast<LocalSeconds>(day.time_since_epoch().count()) * kSecondsPerDay +
         (local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59);
}

ScreenTime::ScreenTime(WallClock clock) : _clock(std::move(clock)) {
  LocalSeconds now = _clock();
  _latest = now;
  std::string record = engine::PlayerPrefs::GetString(kRecordKey);
  auto parts = Split(record, '/');
  if (parts.size() == 3) {
    auto latest = ScreenUtil::WholeNumber(parts[0]);
    auto watchedMs = ScreenUtil::WholeNumber(parts[1]);
    auto lifted = ScreenUtil::WholeNumber(parts[2]);
    // The record is taken whole or not at all, and a day cannot hold more than 86400000 ms of
    // watching.
    if (latest && watchedMs && lifted && *watchedMs >= 0 && *watchedMs <= kSecondsPerDay * 1000) {
      _latest = std::max(now, *latest);
      // The count is kept only if the stored day is still the current one. With the clock set
      // back, _latest is the stored time, so the day matches and the count stays.
      _watched = DayOf(*latest) == DayOf(_latest) ? static_cast<double>(*watchedMs) / kMillisecondsPerSecond : 0;
      _liftedUntil = *lifted;
    }
  }
}

ScreenTime::LocalSeconds ScreenTime::Now() {
  LocalSeconds now = _clock();
  if (now > _latest) {
    // Compared before _latest moves on, or the change of day would be missed. _liftedUntil is left
    // alone, since a bedtime lifted in the evening stays lifted past midnight.
    if (DayOf(now) != DayOf(_latest)) {
      _watched = 0;
      _overSeconds = 0;
      _dirty = true;
    }
    _latest = now;
  }
  return _latest;
}

void ScreenTime::Count(double seconds) {
  // Written as a negation so that NaN, which fails every comparison, is turned away too.
  if (!(seconds > 0) || seconds > kLongestFrame) {
    return;
  }
  // Taken before the seconds are added, so that the frame that reaches the limit is told apart
  // from later ones and logs and writes just once.
  bool wasReached = LimitReached();
  // Also asked before adding: the frame that reaches the limit is not yet part of the grace time.
  if (BreakDue()) {
    _overSeconds += seconds;
  }
  _watched += seconds;
  _unwritten += seconds;
  _dirty = true;
  if (!wasReached && LimitReached()) {
    engine::Log::Info("ScreenTime limit reached: " + std::to_string(Limit()) + " min");
    Write();
  } else if (_unwritten >= kWriteEverySeconds) {
    Write(true);
  }
}

void ScreenTime::Flush() {
  // A day that changed since the last count is noticed first; it marks the record dirty, so the
  // new day's zero is written as well.
  Now();
  if (_dirty) {
    Write();
  }
}

void ScreenTime::Write(bool soon) {
  std::string record = std::to_string(_latest) + "/" + std::to_string(std::llround(_watched * kMillisecondsPerSecond)) +
                       "/" + std::to_string(_liftedUntil);
  soon ? engine::PlayerPrefs::SetStringSoon(kRecordKey, record) : engine::PlayerPrefs::SetString(kRecordKey, record);
  _unwritten = 0;
  _dirty = false;
}

double ScreenTime::WatchedToday() {
  Now();
  return _watched;
}

bool ScreenTime::LimitReached() {
  int32_t limit = Limit();
  return limit > 0 && WatchedToday() >= limit * 60.0;
}

bool ScreenTime::InBedtime() {
  auto bedtime = ReadBedtime();
  return bedtime && Within(*bedtime, SecondOfDay(Now()));
}

bool ScreenTime::BreakDue() {
  bool due = LimitReached() || InBedtime();
  return due && Now() >= _liftedUntil;
}

void ScreenTime::Lift() {
  LocalSeconds now = Now();
  // Until what made the break due ends: the day of a reached limit, the night of a bedtime.
  LocalSeconds until = now;
  if (LimitReached()) {
    until = (DayOf(now) + 1) * kSecondsPerDay;
  }
  auto bedtime = ReadBedtime();
  if (bedtime && Within(*bedtime, SecondOfDay(now))) {
    LocalSeconds end = DayOf(now) * kSecondsPerDay + bedtime->end;
    // An end already past today means tomorrow's: for 19:30-07:00 lifted at 20:00 a day is added,
    // while at 01:00 the end at 07:00 is still ahead.
    if (end <= now) {
      end += kSecondsPerDay;
    }
    until = std::max(until, end);
  }
  _liftedUntil = until;
  // A break that falls due later starts with its full grace time.
  _overSeconds = 0;
  Write();
}

int32_t ScreenTime::Limit() {
  int32_t minutes = engine::PlayerPrefs::GetInt(kLimitKey, 0);
  return std::find(std::begin(kLimits), std::end(kLimits), minutes) != std::end(kLimits) ? minutes : 0;
}

bool ScreenTime::SetLimit(int32_t minutes) {
  if (std::find(std::begin(kLimits), std::end(kLimits), minutes) == std::end(kLimits)) {
    return false;
  }
  return engine::PlayerPrefs::SetInt(kLimitKey, minutes);
}

std::optional<ScreenTime::Bedtime> ScreenTime::ReadBedtime() {
  return ParseBedtime(engine::PlayerPrefs::GetString(kBedtimeKey));
}

bool ScreenTime::SetBedtime(std::optional<Bedtime> bedtime) {
  if (!bedtime) {
    return engine::PlayerPrefs::DeleteKey(kBedtimeKey);
  }
  // Equal start and end are refused because Within() would then match no second at all.
  if (bedtime->start < 0 || bedtime->start >= kSecondsPerDay || bedtime->end < 0 || bedtime->end >= kSecondsPerDay ||
      bedtime->start == bedtime->end) {
    return false;
  }
  return engine::PlayerPrefs::SetString(kBedtimeKey, FormatBedtime(*bedtime));
}

std::string ScreenTime::FormatBedtime(Bedtime bedtime) {
  auto clock = [](int32_t seconds) {
    // Clamping to one day keeps the hours to two digits. 70200 s is 1170 minutes: 1170 / 600 = 1,
    // 19 % 10 = 9, 30 / 10 = 3 and 1170 % 10 = 0 give "19:30".
    unsigned minutes = static_cast<unsigned>(std::clamp<int32_t>(seconds, 0, kSecondsPerDay - 1)) / 60;
    std::string text = "00:00";
    text[0] = static_cast<char>('0' + minutes / 600);
    text[1] = static_cast<char>('0' + minutes / 60 % 10);
    text[3] = static_cast<char>('0' + minutes % 60 / 10);
    text[4] = static_cast<char>('0' + minutes % 10);
    return text;
  };
  return clock(bedtime.start) + "-" + clock(bedtime.end);
}

std::optional<ScreenTime::Bedtime> ScreenTime::ParseBedtime(const std::string& text) {
  auto parts = Split(text, '-');
  if (parts.size() != 2) {
    return std::nullopt;
  }
  auto start = ClockTime(parts[0]);
  auto end = ClockTime(parts[1]);
  if (!start || !end || *start == *end) {
    return std::nullopt;
  }
  return Bedtime{*start, *end};
}

}  // namespace UXUI
