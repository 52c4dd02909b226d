/*
 * Connects the end of a clip to the overlay of the current layout, through a handler that takes no
 * arguments and so looks up the background and overlay at call time.
 */
#include "screens/EpisodeHandOff.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "screens/BaseContentsUI.h"
#include "screens/BaseContentsUIFull.h"
#include "screens/ScreenUtil.h"
#include "screens/VideoPlayerBackground.h"
#include "video/VideoPlayerManager.h"

namespace UXUI {

void EpisodeHandOff::Install() { UXManager::VideoPlayerManager::SetEndOfEpisodeHandler(&EpisodeHandOff::ReturnToList); }

void EpisodeHandOff::Uninstall() { UXManager::VideoPlayerManager::SetEndOfEpisodeHandler(nullptr); }

void EpisodeHandOff::ReturnToList() {
  VideoPlayerBackground* background = ScreenUtil::Background();
  ContentsOverlay* overlay = nullptr;
  // Without a background the windowed overlay is used, the same as when the full-screen flag is
  // false.
  if (background && background->getFull()) {
    overlay = engine::FindObjectOfType<BaseContentsUIFull>();
  } else {
    overlay = engine::FindObjectOfType<BaseContentsUI>();
  }
  if (!overlay) {
    engine::Log::Warning("End of episode: no overlay of the active layout to return to the list");
    return;
  }
  overlay->OnGotoSelectList();
  overlay->OnEndCallFunc();
}

}  // namespace UXUI
