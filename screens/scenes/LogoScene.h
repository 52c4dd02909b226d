#pragma once
// UXUI::LogoScene: the builders of the two logo scenes. Each is a full-window picture that plays
// its logo clip through the scene's logo component, which loads the next scene when the clip has
// played to its end:
//
//   "LogoScene_1"  Intro    plays "Logo/logo_1", then "LogoScene_2"
//   "LogoScene_2"  Intro_2  plays "Logo/logo_2", then "PlayScene"
//
// The picture is the object named "VideoPlayer" (the logo components look it up by that name),
// carrying the video player and the raw image it is shown in. A logo clip that is missing or
// cannot play does not hold the app: the scene goes on to the next one (LogoFailureSkip).
// Main thread only.

#include "engine/core/Scene.h"

namespace UXUI {

class LogoScene {
 public:
  LogoScene() = delete;

  static constexpr const char* kFirstScene = "LogoScene_1";
  static constexpr const char* kSecondScene = "LogoScene_2";
  static constexpr const char* kFirstClip = "Logo/logo_1";
  static constexpr const char* kSecondClip = "Logo/logo_2";

  // Main thread only; scene builders (SceneManager::Register).
  static void BuildFirst(engine::Scene& scene);
  static void BuildSecond(engine::Scene& scene);
};

}  // namespace UXUI
