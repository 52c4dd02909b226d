#pragma once
// UXUI::LanguageText: a fixed text of the scene (a button's word, a popup's heading) in the
// language the app controller's `sl` selects when the scene wakes: the Korean text for 23, the
// English one for any other code. It sets the text on its own object's Text at creation; the app
// controller wakes before the scene's screens, so its language is known then. Set by the scene
// builder before Awake. Main thread only.

#include <string>

#include "engine/core/Behaviour.h"
#include "foundation/ComponentMembers.h"

namespace UXUI {

class LanguageText : public engine::Behaviour {
 public:
  std::string english;
  std::string korean;

  UX_MEMBERS(LanguageText, void, UX_FIELD(english), UX_FIELD(korean));

 protected:
  void Awake() override;
};

}  // namespace UXUI
