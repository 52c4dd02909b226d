#pragma once
// UXUI::Intro_2: the component of "LogoScene_2"; leads to "PlayScene" (see LogoIntro).
// Main thread only.

#include "foundation/ComponentMembers.h"
#include "screens/LogoIntro.h"

namespace UXUI {

class Intro_2 : public LogoIntro {
 public:
  static constexpr const char* kNextScene = "PlayScene";
  std::string NextScene() const override { return kNextScene; }
  UX_MEMBERS(Intro_2, LogoIntro);
};

}  // namespace UXUI
