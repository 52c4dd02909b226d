/*
 * Switches a screen over the episode list on and off by what the ScreenTime keeper answers.
 * Awake() makes the keeper and shares it with a ScreenTimeCounter on the same object, which does
 * the counting. The video manager's events only set _checkSoon; Update() acts on it, or on the
 * elapsed check time, by calling Refresh(), the one place that switches the screen. Awake() must
 * come before the rest, which use the keeper without a null check.
 */
#include "screens/ScreenTimeBreak.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "screens/ContentsOverlay.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/ScreenTimeCounter.h"
#include "screens/ScreenUtil.h"

namespace UXUI {

namespace {

ScreenTime::WallClock RunClock() {
  const char* text = std::getenv(ScreenTimeBreak::kClockVariable);
  if (!text) {
    return ScreenTime::SystemLocalTime;
  }
  auto start = ScreenTimeBreak::ParseLocalTime(text);
  if (!start) {
    engine::Log::Warning(std::string(ScreenTimeBreak::kClockVariable) + " is not YYYY-MM-DDTHH:MM; the system clock counts");
    return ScreenTime::SystemLocalTime;
  }
  engine::Log::Info(std::string("ScreenTime clock set to ") + text);
  // Game time is added in whole seconds, so the clock stands still whenever game time does.
  return [start = *start] { return start + static_cast<ScreenTime::LocalSeconds>(engine::Time::time()); };
}

}  // namespace

ScreenTimeBreak* ScreenTimeBreak::Find() { return engine::FindObjectOfType<ScreenTimeBreak>(); }

bool ScreenTimeBreak::Shown() {
  ScreenTimeBreak* screen = Find();
  return screen && screen->_breakScreen && screen->_breakScreen->activeInHierarchy();
}

std::optional<ScreenTime::LocalSeconds> ScreenTimeBreak::ParseLocalTime(const std::string& text) {
  // YYYY-MM-DDTHH:MM, digits where digits belong.
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':') {
    return std::nullopt;
  }
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15}) {
    if (text[i] < '0' || text[i] > '9') {
      return std::nullopt;
    }
  }
  auto number = [&text](size_t from, size_t count) { return std::atoi(text.substr(from, count).c_str()); };
  // The digit checks above make these conversions certain to succeed; date.ok() below then refuses
  // days that do not exist, such as 30 February.
  std::chrono::year_month_day date{std::chrono::year(number(0, 4)), std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                   std::chrono::day(static_cast<unsigned>(number(8, 2)))};
  int hour = number(11, 2), minute = number(14, 2);
  if (!date.ok() || hour > 23 || minute > 59) {
    return std::nullopt;
  }
  auto days = std::chrono::sys_days(date).time_since_epoch().count();
  // "1970-01-02T01:00" gives 1 * 86400 + 60 * 60 = 90000.
  return static_cast<ScreenTime::LocalSeconds>(days) * ScreenTime::kSecondsPerDay + (hour * 60 + minute) * 60;
}

void ScreenTimeBreak::Awake() {
  _keeper = std::make_shared<ScreenTime>(RunClock());
  // The keeper has shared ownership, so the counter can still write through it whichever of the
  // two components goes first.
  sceneObject().AddComponent<ScreenTimeCounter>().Setup(_keeper, [this] { return Playing(); });
}

void ScreenTimeBreak::Start() {
  _manager = UXManager::VideoPlayerManager::Instance();
  if (UXManager::VideoPlayerManager* manager = _manager.get()) {
    manager->RegisterObserver(this);
  }
  // A break already due at launch covers the list without waiting for the first check.
  Refresh();
}

void ScreenTimeBreak::OnDestroy() {
  if (UXManager::VideoPlayerManager* manager = _manager.get()) {
    manager->UnregisterObserver(this);
  }
}

bool ScreenTimeBreak::Playing() const {
  UXManager::VideoPlayerManager* manager = _manager.get();
  return manager && manager->IsPlaying();
}

double ScreenTimeBreak::NextUpdateIn() const {
  if (_checkSoon) {
    return 0;
  }
  // While an episode plays its pictures bring the frames; else a day's end or a bedtime's start
  // is found within a check.
  return Playing() ? kNoFrameNeeded : std::max(0.0, kCheckEverySeconds - _sinceCheck);
}

void ScreenTimeBreak::Update() {
  _sinceCheck += engine::Time::deltaTime();
  // During play neither the flag nor the check time is reset, so a check waiting from before runs
  // in the first frame after play ends.
  if (Playing()) {
    // The episode that played when the break fell due has had its time: back to the list.
    if (_keeper->BreakDue() && _keeper->OverSeconds() >= ScreenTime::kGraceSeconds) {
      engine::Log::Info("ScreenTime grace over: back to the list");
      if (ContentsOverlay* overlay = ScreenUtil::ActiveOverlay()) {
        overlay->OnGotoSelectList();
      }
      _checkSoon = true;
    }
    return;
  }
  if (_checkSoon || _sinceCheck >= kCheckEverySeconds) {
    _checkSoon = false;
    Refresh();
  }
}

void ScreenTimeBreak::Refresh() {
  // Restarted before the early returns; otherwise NextUpdateIn() would go on asking for frames at
  // once when nothing had to change.
  _sinceCheck = 0;
  if (!_breakScreen) {
    return;
  }
  bool due = !Playing() && _keeper->BreakDue();
  // Title, write and log line belong to a change of state, so a check that finds nothing new ends
  // here.
  if (due == _breakScreen->activeSelf()) {
    return;
  }
  if (due) {
    if (_titleText) {
      _titleText->SetText(EpisodeCatalogue::IsKorean(ScreenUtil::LanguageCode()) ? kTitleKorean : kTitleEnglish);
    }
    _keeper->Flush();
    engine::Log::Info("ScreenTime break shown");
  } else {
    engine::Log::Info("ScreenTime break over");
  }
  _breakScreen->SetActive(due);
}

void ScreenTimeBreak::OnGrownUps() {
  ScreenUtil::AskGrownUp<ScreenTimeBreak>(*this, [](ScreenTimeBreak& screen) {
    screen._keeper->Lift();
    engine::Log::Info("ScreenTime break lifted");
    // Refresh() asks BreakDue() again, which now sees the lifted time, so the screen goes away
    // without waiting for a check.
    screen.Refresh();
  });
}

}  // namespace UXUI
