#pragma once
// UXUI::GrownUpSettings: the grown-ups' settings screen, behind the gate. The quiet padlock
// button at the list's top right corner asks the gate (ParentGate); its pass opens a panel that
// sets the daily screen-time limit (off, 15, 30, 45, 60, 90 min) and the bedtime (off, or from
// one of five evening times to 07:00), stored at once (ScreenTime). The choice in force is drawn
// in full colour, the others faded. The language of the texts (English, Korean, or the desktop's
// locale) is stored too and, when the texts change with it, reloads the play scene so every text
// is built again in it. Log lines: "GrownUpSettings opened", "GrownUpSettings limit N",
// "GrownUpSettings bedtime HH:MM-HH:MM" or "... bedtime off", "GrownUpSettings language en|ko|auto".
// Main thread only.

#include <array>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace UXUI {

class GrownUpSettings : public engine::Behaviour {
 public:
  static constexpr size_t kChoices = 6;
  // The bedtimes offered after "off", and the morning they end at.
  static constexpr std::array<const char*, kChoices - 1> kBedtimes{"19:00", "19:30", "20:00", "20:30", "21:00"};
  static constexpr const char* kMorning = "07:00";
  // The language choices, as stored.
  static constexpr std::array<const char*, 3> kLanguages{"en", "ko", "auto"};

  // Set by the scene builder.
  engine::Ref<engine::SceneObject> _panel;  // the dimmed settings popup; hidden when closed
  engine::Ref<engine::Text> _limitLabel;
  engine::Ref<engine::Text> _bedtimeLabel;
  std::array<engine::Ref<engine::Image>, kChoices> _limitKeys;
  std::array<engine::Ref<engine::Image>, kChoices> _bedtimeKeys;
  std::array<engine::Ref<engine::Text>, kChoices> _limitTexts;  // the words on the keys
  std::array<engine::Ref<engine::Text>, kChoices> _bedtimeTexts;
  engine::Ref<engine::Text> _languageLabel;
  std::array<engine::Ref<engine::Image>, kLanguages.size()> _languageKeys;
  std::array<engine::Ref<engine::Text>, kLanguages.size()> _languageTexts;

  // The quiet button on the list: the gate first, then the panel.
  void OnOpen();
  // A limit key: minutes in decimal ("0" is off).
  void OnLimit(std::string_view minutes);
  // A bedtime key: "off" or the evening time "HH:MM".
  void OnBedtime(std::string_view start);
  // A language key: one of kLanguages.
  void OnLanguage(std::string_view language);
  void OnClose();
  bool IsOpen() const;

  // The keys' labels, in order.
  static std::string LimitLabel(size_t index, bool korean);
  static std::string BedtimeLabel(size_t index, bool korean);
  static std::string LanguageLabel(size_t index, bool korean);

 protected:
  double NextUpdateIn() const override { return kNoFrameNeeded; }

 private:
  void Draw();
};

}  // namespace UXUI
