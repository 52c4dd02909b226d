#pragma once
// UXUI::ScreenTimeBreak: the calm "Time for a break" screen that covers the episode list once the
// day's screen time is used up or at bedtime (ScreenTime), until the next day, the bedtime's end
// or a grown-up passes the gate (the quiet padlock button on it). It shows whenever a break is
// due and no episode plays: an episode that plays when the limit comes goes on to its end, or
// for ScreenTime::kGraceSeconds at most, after which the player returns to the list. A restart
// on the same day finds the break at once. Log lines: "ScreenTime break shown", "ScreenTime
// break over", "ScreenTime break lifted".
//
// It keeps the scene's ScreenTime keeper and counts the frames in which the video manager plays
// (ScreenTimeCounter on the same object). For scripted runs, the environment variable
// TOVIK_TEST_LOCAL_TIME ("YYYY-MM-DDTHH:MM", local) sets the wall clock at the start of the run;
// it then moves with the game clock. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "screens/ScreenTime.h"
#include "video/VideoPlayerManager.h"

namespace UXUI {

class ScreenTimeBreak : public engine::Behaviour, public UXManager::VideoPlayerManager::Observer {
 public:
  static constexpr const char* kTitleEnglish = "Time for a break";
  static constexpr const char* kTitleKorean = "이제 쉬는 시간이에요";
  static constexpr const char* kClockVariable = "TOVIK_TEST_LOCAL_TIME";
  // How often a shown or possible break is checked while nothing plays, seconds of game time.
  static constexpr double kCheckEverySeconds = 20;

  // Set by the scene builder: the screen over the list (hidden when no break) and its title.
  engine::Ref<engine::SceneObject> _breakScreen;
  engine::Ref<engine::Text> _titleText;

  // The scene's break screen; nullptr when there is none.
  static ScreenTimeBreak* Find();
  // True while the break screen covers the list.
  static bool Shown();

  // The quiet button: asks the grown-ups' gate, and on its pass lifts the break.
  void OnGrownUps();

  ScreenTime* keeper() const { return _keeper.get(); }
  // The settings changed: shows or hides the break at once.
  void Recheck() { Refresh(); }
  // "YYYY-MM-DDTHH:MM" as local seconds; none for anything else.
  static std::optional<ScreenTime::LocalSeconds> ParseLocalTime(const std::string& text);

  void VideoPlayerPrepare() override { _checkSoon = true; }
  void VideoPlayerPlay() override { _checkSoon = true; }
  void VideoPlayerDone() override { _checkSoon = true; }
  void VideoPlayerPause(bool) override { _checkSoon = true; }
  void VideoPlayerStop() override { _checkSoon = true; }
  void VideoPlayerError(const std::string&) override { _checkSoon = true; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  double NextUpdateIn() const override;
  void OnDestroy() override;

 private:
  bool Playing() const;
  void Refresh();

  std::shared_ptr<ScreenTime> _keeper;
  engine::Ref<UXManager::VideoPlayerManager> _manager;
  bool _checkSoon = true;
  double _sinceCheck = 0;
};

}  // namespace UXUI
