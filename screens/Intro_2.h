#pragma once
// UXUI::Intro_2: the component of "LogoScene_2"; leads to "PlayScene" (see LogoIntro).
// Main thread only.

#include "screens/LogoIntro.h"

namespace UXUI {

class Intro_2 : public LogoIntro {
 public:
  static constexpr const char* kNextScene = "PlayScene";
  std::string NextScene() const override { return kNextScene; }
};

}  // namespace UXUI
