#include "screens/GrownUpSettings.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/ScreenTime.h"
#include "screens/ScreenTimeBreak.h"
#include "screens/ScreenUtil.h"

namespace UXUI {

namespace {

// The key of the choice in force in its own colours, the others faded.
constexpr engine::Color kChosen{1, 1, 1, 1};
constexpr engine::Color kOther{1, 1, 1, 0.4f};

bool Korean() { return EpisodeCatalogue::IsKorean(ScreenUtil::LanguageCode()); }

}  // namespace

std::string GrownUpSettings::LimitLabel(size_t index, bool korean) {
  if (index == 0) {
    return korean ? "끔" : "Off";
  }
  return std::to_string(ScreenTime::kLimits[index]) + (korean ? "분" : " min");
}

std::string GrownUpSettings::BedtimeLabel(size_t index, bool korean) {
  if (index == 0) {
    return korean ? "끔" : "Off";
  }
  return kBedtimes[index - 1];
}

void GrownUpSettings::OnOpen() {
  ScreenUtil::AskGrownUp<GrownUpSettings>(*this, [](GrownUpSettings& settings) {
    engine::Log::Info("GrownUpSettings opened");
    settings.Draw();
    ScreenUtil::SetActive(settings._panel, true);
  });
}

void GrownUpSettings::OnLimit(std::string_view minutes) {
  auto value = ScreenUtil::WholeNumber(minutes, 2);
  if (!IsOpen() || !value || !ScreenTime::SetLimit(static_cast<int32_t>(*value))) {
    return;
  }
  engine::Log::Info("GrownUpSettings limit " + std::to_string(*value));
  Draw();
}

void GrownUpSettings::OnBedtime(std::string_view start) {
  if (!IsOpen()) {
    return;
  }
  if (start == "off") {
    ScreenTime::SetBedtime(std::nullopt);
    engine::Log::Info("GrownUpSettings bedtime off");
  } else {
    auto bedtime = ScreenTime::ParseBedtime(std::string(start) + "-" + kMorning);
    if (!bedtime || !ScreenTime::SetBedtime(bedtime)) {
      return;
    }
    engine::Log::Info("GrownUpSettings bedtime " + ScreenTime::FormatBedtime(*bedtime));
  }
  Draw();
}

void GrownUpSettings::OnClose() {
  ScreenUtil::SetActive(_panel, false);
  // A changed limit or bedtime may start or end a break at once.
  if (ScreenTimeBreak* screen = ScreenTimeBreak::Find()) {
    screen->Recheck();
  }
}

bool GrownUpSettings::IsOpen() const { return _panel && _panel->activeSelf(); }

void GrownUpSettings::Draw() {
  bool korean = Korean();
  if (_limitLabel) {
    _limitLabel->SetText(korean ? "하루 시청 시간" : "Daily limit");
  }
  if (_bedtimeLabel) {
    _bedtimeLabel->SetText(korean ? "잠잘 시간" : "Bedtime");
  }
  int32_t limit = ScreenTime::Limit();
  auto bedtime = ScreenTime::ReadBedtime();
  std::string bedtimeStart = bedtime ? ScreenTime::FormatBedtime(*bedtime).substr(0, 5) : "off";
  for (size_t index = 0; index < kChoices; ++index) {
    if (engine::Text* text = _limitTexts[index].get()) {
      text->SetText(LimitLabel(index, korean));
    }
    if (engine::Text* text = _bedtimeTexts[index].get()) {
      text->SetText(BedtimeLabel(index, korean));
    }
    if (engine::Image* key = _limitKeys[index].get()) {
      key->SetColor(ScreenTime::kLimits[index] == limit ? kChosen : kOther);
    }
    if (engine::Image* key = _bedtimeKeys[index].get()) {
      bool chosen = index == 0 ? !bedtime : bedtimeStart == kBedtimes[index - 1];
      key->SetColor(chosen ? kChosen : kOther);
    }
  }
}

}  // namespace UXUI
