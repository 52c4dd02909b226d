/*
 * Starts the full-screen overlay with its base and lock panels hidden and the title of the current
 * episode, which it only reads.
 */
#include "screens/BaseContentsUIFull.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "screens/ScreenUtil.h"
#include "video/VideoPlayerController.h"

namespace UXUI {

void BaseContentsUIFull::Awake() {
  uxui = engine::FindObjectOfType<UIVideoComponentFull>();
  AwakeCommon();
  // The same line as the windowed overlay's: both announce themselves alike.
  engine::Log::Info("BaseContentsUI Awake!!!!");
  ScreenUtil::SetActive(_baseObject, false);
  ScreenUtil::SetActive(_lockObject, false);
  setVideoTitleText(UXManager::VideoPlayerController::_curVideoNumber);
}

// Leaves _openUIComponents alone: if that is still true and no tap is pending, the next Update
// reopens the panels.
void BaseContentsUIFull::setDefaultUI() {
  ScreenUtil::SetActive(_baseObject, false);
  ScreenUtil::SetActive(_lockObject, false);
  ScreenUtil::SetActive(_componentObject, false);
}

}  // namespace UXUI
