#pragma once
// UXUI::Intro: the first logo scene's component; leads to "LogoScene_2" (see LogoIntro).
// Main thread only.

#include "foundation/ComponentMembers.h"
#include "screens/LogoIntro.h"

namespace UXUI {

class Intro : public LogoIntro {
 public:
  static constexpr const char* kNextScene = "LogoScene_2";
  std::string NextScene() const override { return kNextScene; }
  UX_MEMBERS(Intro, LogoIntro);
};

}  // namespace UXUI
