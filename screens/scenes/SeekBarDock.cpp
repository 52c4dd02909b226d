/*
 * Compares the bar's parent with the current layout's slot and reparents it only when they differ.
 */
#include "screens/scenes/SeekBarDock.h"

#include "screens/ScreenUtil.h"
#include "screens/VideoPlayerBackground.h"

namespace UXUI {

void SeekBarDock::Update() {
  if (!_background) {
    _background = ScreenUtil::Background();
  }
  VideoPlayerBackground* background = _background.get();
  engine::SceneObject* seekBar = bar.get();
  // Until a background is found, the windowed slot is the one chosen.
  engine::SceneObject* slot = background && background->getFull() ? fullSlot.get() : windowedSlot.get();
  if (!seekBar || !slot || seekBar->parent() == slot) {
    return;
  }
  seekBar->transform().SetParent(&slot->transform(), false);
}

}  // namespace UXUI
