/*
 * Routes presses and the back key to whichever layout or popup is active. A press goes by this
 * object's own full-screen flag, while the back key first asks the ads controller whether the list
 * is showing and then which layout to leave. Both stop early while the popup flag is set. The
 * overlays are looked up by type, so either may be absent, and then nothing is called on it.
 */
#include "screens/VideoPlayerBackground.h"

#include <string>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "screens/BaseContentsUI.h"
#include "screens/BaseContentsUIFull.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/EpisodeResume.h"
#include "screens/ScreenUtil.h"
#include "services/AdsControl.h"

namespace UXUI {

void VideoPlayerBackground::Awake() {
  ShowIdentity();
  if (engine::Text* text = _ToastText.get()) {
    text->SetText(EpisodeCatalogue::IsKorean(ScreenUtil::LanguageCode()) ? kExitQuestionKorean
                                                                         : kExitQuestionEnglish);
  }
  _baseContentsUI = engine::FindObjectOfType<BaseContentsUI>();
  _baseContentsUIFull = engine::FindObjectOfType<BaseContentsUIFull>();
}

void VideoPlayerBackground::ShowIdentity() {
  std::string androidId = engine::Application::AndroidId();
  std::string uuid = engine::Application::DeviceUniqueIdentifier();
  engine::Log::Info("androidId : " + androidId + ", uuid : " + uuid);
  if (engine::Text* text = _androidid.get()) {
    text->SetText(androidId);
  }
  if (engine::Text* text = _udid.get()) {
    text->SetText(uuid);
  }
  engine::Log::Warning("android_id : " + androidId);
  engine::Log::Warning("uuid : " + uuid);
}

// Searches again while the reference is empty, so an overlay that Awake did not find can still be
// picked up at a later press.
BaseContentsUI* VideoPlayerBackground::WindowedOverlay() {
  if (!_baseContentsUI) {
    _baseContentsUI = engine::FindObjectOfType<BaseContentsUI>();
  }
  return _baseContentsUI.get();
}

BaseContentsUIFull* VideoPlayerBackground::FullOverlay() {
  if (!_baseContentsUIFull) {
    _baseContentsUIFull = engine::FindObjectOfType<BaseContentsUIFull>();
  }
  return _baseContentsUIFull.get();
}

void VideoPlayerBackground::OnPointerDown(engine::PointerEventData&) {
  if (_bADPopup) {
    return;
  }
  if (_bFull) {
    if (BaseContentsUIFull* overlay = FullOverlay()) {
      overlay->ResetDisplayTime(true);
    }
  } else if (BaseContentsUI* overlay = WindowedOverlay()) {
    overlay->ResetDisplayTime(true);
  }
  engine::Log::Info("VideoPlayerBackground OnPointerDown");
}

void VideoPlayerBackground::Update() {
  // On the key's way down, as every desktop key: a held key acts once.
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape) && !_bADPopup) {
    OnBackKey();
  }
}

void VideoPlayerBackground::OnBackKey() {
  AdsControl* ads = ScreenUtil::Ads("VideoPlayerBackground");
  if (!ads) {
    // Without the controller there is no telling list from player, so the key does nothing, not
    // even open the exit question.
    return;
  }
  if (ads->bSelectListPopup) {
    // On the list the key toggles: a first press opens the question and a second closes it, as the
    // No button does.
    SetExitQuestion(!_bExitToastPopup);
    return;
  }
  _baseContentsUI = engine::FindObjectOfType<BaseContentsUI>();
  _baseContentsUIFull = engine::FindObjectOfType<BaseContentsUIFull>();
  // The layout comes from the controller's flag here, not from _bFull, so the two must be changed
  // together.
  if (ads->bCurScreen) {
    if (BaseContentsUIFull* overlay = _baseContentsUIFull.get()) {
      overlay->OnGotoSelectList();
    }
  } else if (BaseContentsUI* overlay = _baseContentsUI.get()) {
    overlay->OnGotoSelectList();
  }
}

// The flag and the popup change together here; setting one alone would make the next back key
// toggle the wrong way.
void VideoPlayerBackground::SetExitQuestion(bool open) {
  _bExitToastPopup = open;
  ScreenUtil::SetActive(ExistToast, open);
}

void VideoPlayerBackground::ExitYesBtn() {
  // The episode's position has to be kept before the quit is requested.
  EpisodeResume::KeepNow("quit");
  engine::Application::Quit(0);
}

void VideoPlayerBackground::ExitNoBtn() { SetExitQuestion(false); }

}  // namespace UXUI
