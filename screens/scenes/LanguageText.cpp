/*
 * Picks one of two fixed strings once, on waking; an object without a Text is left alone.
 */
#include "screens/scenes/LanguageText.h"

#include "engine/ui/Text.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/ScreenUtil.h"

namespace UXUI {

void LanguageText::Awake() {
  if (auto* text = GetComponent<engine::Text>()) {
    text->SetText(EpisodeCatalogue::IsKorean(ScreenUtil::LanguageCode()) ? korean : english);
  }
}

}  // namespace UXUI
