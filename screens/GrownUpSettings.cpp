/*
 * Lets a grown-up change the limit, the bedtime and the language. The three key handlers follow
 * one path: refuse input while the panel is hidden, store the choice, log it and call Draw. Draw
 * reads the settings back from where they are stored instead of from fields of its own, so the
 * keys show what was really kept. A language change that alters the texts leaves this path and
 * reloads the scene.
 */
#include "screens/GrownUpSettings.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/data/PlayerPrefs.h"
#include "engine/core/World.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/ScreenTime.h"
#include "screens/ScreenTimeBreak.h"
#include "screens/ScreenUtil.h"
#include "services/AdsControl.h"

namespace UXUI {

namespace {

// The key of the choice in force in its own colours, the others faded.
constexpr engine::Color kChosen{1, 1, 1, 1};
constexpr engine::Color kOther{1, 1, 1, 0.4f};

bool Korean() { return EpisodeCatalogue::IsKorean(ScreenUtil::LanguageCode()); }

}  // namespace

// Index 0 is the "off" key; another index is worded from its minutes, so an entry of 30 reads "30
// min" or "30분". The index must lie inside kLimits.
std::string GrownUpSettings::LimitLabel(size_t index, bool korean) {
  if (index == 0) {
    return korean ? "끔" : "Off";
  }
  return std::to_string(ScreenTime::kLimits[index]) + (korean ? "분" : " min");
}

// kBedtimes has no entry for "off", so the key index is one ahead of it: key 1 reads "19:00" and
// key 5 reads "21:00".
std::string GrownUpSettings::BedtimeLabel(size_t index, bool korean) {
  if (index == 0) {
    return korean ? "끔" : "Off";
  }
  return kBedtimes[index - 1];
}

std::string GrownUpSettings::LanguageLabel(size_t index, bool korean) {
  // Each language by its own name; only "auto" follows the texts.
  switch (index) {
    case 0:
      return "English";
    case 1:
      return "한국어";
    default:
      return korean ? "자동" : "Auto";
  }
}

void GrownUpSettings::OnOpen() {
  ScreenUtil::AskGrownUp<GrownUpSettings>(*this, [](GrownUpSettings& settings) {
    engine::Log::Info("GrownUpSettings opened");
    // Drawn before it is shown, so the panel appears with the stored settings.
    settings.Draw();
    ScreenUtil::SetActive(settings._panel, true);
  });
}

void GrownUpSettings::OnLimit(std::string_view minutes) {
  auto value = ScreenUtil::WholeNumber(minutes, 2);
  // SetLimit stands last, so nothing is stored while the panel is closed or when the text gives no
  // number.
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
    // The key sends only the evening time; "19:30" becomes the range "19:30-07:00" before it is
    // parsed.
    auto bedtime = ScreenTime::ParseBedtime(std::string(start) + "-" + kMorning);
    if (!bedtime || !ScreenTime::SetBedtime(bedtime)) {
      return;
    }
    engine::Log::Info("GrownUpSettings bedtime " + ScreenTime::FormatBedtime(*bedtime));
  }
  Draw();
}

void GrownUpSettings::OnLanguage(std::string_view language) {
  AdsControl* ads = AdsControl::Instance();
  // The search compares the characters, not the pointers, because `language` is a string_view.
  // SetString comes last, so an unknown choice is never stored.
  if (!IsOpen() || !ads || std::find(kLanguages.begin(), kLanguages.end(), language) == kLanguages.end() ||
      !engine::PlayerPrefs::SetString(AdsControl::kLanguageChoice, std::string(language))) {
    return;
  }
  engine::Log::Info("GrownUpSettings language " + std::string(language));
  // The old value must be taken before ReadLanguage runs. If the value is the same afterwards, the
  // texts are still right and Draw only has to move the highlight.
  Language::Value before = ads->sl;
  ads->ReadLanguage();
  if (ads->sl != before) {
    // Every text of the scene was built in the old language: the scene is built again (at the
    // end of this frame; the app controller stays across it).
    engine::Runtime::Current().Scenes().LoadScene("PlayScene");
    return;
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

// Also false when the scene builder set no panel, which makes the key handlers do nothing.
bool GrownUpSettings::IsOpen() const { return _panel && _panel->activeSelf(); }

void GrownUpSettings::Draw() {
  bool korean = Korean();
  if (_limitLabel) {
    _limitLabel->SetText(korean ? "하루 시청 시간" : "Daily limit");
  }
  if (_bedtimeLabel) {
    _bedtimeLabel->SetText(korean ? "잠잘 시간" : "Bedtime");
  }
  if (_languageLabel) {
    _languageLabel->SetText(korean ? "언어" : "Language");
  }
  std::string language = AdsControl::LanguageSetting();
  for (size_t index = 0; index < kLanguages.size(); ++index) {
    if (engine::Text* text = _languageTexts[index].get()) {
      text->SetText(LanguageLabel(index, korean));
    }
    if (engine::Image* key = _languageKeys[index].get()) {
      key->SetColor(language == kLanguages[index] ? kChosen : kOther);
    }
  }
  int32_t limit = ScreenTime::Limit();
  auto bedtime = ScreenTime::ReadBedtime();
  // The first five characters of "HH:MM-HH:MM" are the start: "20:30-07:00" gives "20:30", the
  // form kBedtimes uses.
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
      // With a start of "20:30" key 4 is lit, as kBedtimes[3] matches. A stored start that is not
      // among those offered lights no key.
      bool chosen = index == 0 ? !bedtime : bedtimeStart == kBedtimes[index - 1];
      key->SetColor(chosen ? kChosen : kOther);
    }
  }
}

}  // namespace UXUI
