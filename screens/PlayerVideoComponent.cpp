/*
 * Drives the picture, the play and pause buttons, the time texts and the switch between the two
 * layouts. Button handlers check the background's popup flags, then act on the shared video
 * manager, whose events come back through the observer methods and set only the playing flag. The
 * buttons are drawn separately, so flag and buttons can differ until one of the drawing methods
 * runs. A layout switch flips the background's flag first, then shows and hides the objects, and
 * last refreshes the component of the layout now shown.
 */
#include "screens/PlayerVideoComponent.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/Config.h"
#include "screens/BaseContentsUI.h"
#include "screens/BaseContentsUIFull.h"
#include "screens/EpisodeResume.h"
#include "screens/ScreenUtil.h"
#include "screens/UIVideoComponent.h"
#include "screens/UIVideoComponentFull.h"
#include "screens/VideoPlayerBackground.h"
#include "services/AdsConfigKeys.h"
#include "services/AdsControl.h"
#include "services/LeaveApp.h"
#include "video/SRAWManager.h"

namespace UXUI {

void PlayerVideoComponent::Awake() {
  _videoPlayer = UXManager::VideoPlayerManager::Instance();
  if (engine::RawImage* rawImage = _rawImage.get()) {
    _pos = rawImage->rectTransform();
  }
  // Every component starts with the windowed insets, whichever layout it belongs to. Without a raw
  // image there is no rectangle to move and this does nothing.
  ApplyRect(kWindowedOffsetMin, kWindowedOffsetMax);
}

void PlayerVideoComponent::Start() {
  if (engine::Text* text = _timeText.get()) {
    text->SetText(kZeroTime);
  }
  if (engine::Text* text = _totalTimeText.get()) {
    text->SetText(kZeroTime);
  }
  if (UXManager::VideoPlayerManager* manager = _videoPlayer.get()) {
    // The manager is given a plain pointer to this component, so OnDestroy has to take it back
    // before the object goes.
    manager->RegisterObserver(this);
  }
}

void PlayerVideoComponent::OnDestroy() {
  if (UXManager::VideoPlayerManager* manager = _videoPlayer.get()) {
    manager->UnregisterObserver(this);
  }
}

// While nothing plays the method returns early and the texts keep their last values, so a paused
// episode still shows its position.
void PlayerVideoComponent::Update() {
  UXManager::VideoPlayerManager* manager = _videoPlayer.get();
  // CheckInstance: asking Instance() here would create a contents player just to learn that
  // nothing plays.
  if (!manager || !UXManager::SRAWManager::CheckInstance() || !UXManager::SRAWManager::Instance()->Playing()) {
    return;
  }
  if (engine::Text* text = _timeText.get()) {
    text->SetText(manager->GetTimecode());
  }
  if (engine::Text* text = _totalTimeText.get()) {
    text->SetText(manager->GetTotalTimecode());
  }
}

bool PlayerVideoComponent::getADPopup() const {
  VideoPlayerBackground* background = ScreenUtil::Background();
  return background && background->getADPopup();
}

bool PlayerVideoComponent::getExitPopup() const {
  VideoPlayerBackground* background = ScreenUtil::Background();
  return background && background->getExitPopup();
}

// The player is only toggled and is not told which state is wanted, so isPlay must be the opposite
// of its present state. A second onPlay(true) in a row would leave the flag true but toggle the
// player again.
void PlayerVideoComponent::onPlay(bool isPlay) {
  if (getADPopup() || getExitPopup()) {
    return;
  }
  _playing = isPlay;
  if (UXManager::VideoPlayerManager* manager = _videoPlayer.get()) {
    manager->TogglePlayback();
  }
  ShowPlayState();
}

// Draws from the flag alone: exactly one of the two buttons is shown. ShowRealPlayState asks the
// player instead.
void PlayerVideoComponent::ShowPlayState() {
  ScreenUtil::SetActive(_playObject, !_playing);
  ScreenUtil::SetActive(_pauseObject, _playing);
}

void PlayerVideoComponent::OnForward() {
  if (getADPopup() || getExitPopup()) {
    return;
  }
  if (UXManager::VideoPlayerManager* manager = _videoPlayer.get()) {
    manager->SeekBySeconds(_seekSeconds);
  }
}

void PlayerVideoComponent::OnBackward() {
  if (getADPopup() || getExitPopup()) {
    return;
  }
  if (UXManager::VideoPlayerManager* manager = _videoPlayer.get()) {
    manager->SeekBySeconds(-_seekSeconds);
  }
}

void PlayerVideoComponent::onFullScreen() {
  if (getADPopup() || getExitPopup()) {
    return;
  }
  SwitchLayout();
}

// The new state is the opposite of the background's flag, so two calls in a row end in the layout
// they began with. Nothing changes when there is no background to hold the flag.
void PlayerVideoComponent::SwitchLayout() {
  VideoPlayerBackground* background = ScreenUtil::Background();
  if (!background) {
    engine::Log::Error("onFullScreen: there is no VideoPlayerBackground; the layout stays");
    return;
  }
  // Called before anything is switched, while the old layout is still in place.
  EpisodeResume::KeepNow("layout switch");
  bool toFull = !background->getFull();
  background->setFull(toFull);
  if (toFull) {
    ShowFull();
  } else {
    ShowWindowed();
    // The derived class's hook runs once the windowed objects are on and the background's flag is
    // already false.
    ReturnedToWindowed();
  }
  if (AdsControl* ads = ScreenUtil::Ads("onFullScreen")) {
    ads->bCurScreen = toFull;
  }
  // Has to follow the switch, since it refreshes the component and overlay of the layout just
  // shown, which for a press on this layout's own button are the other layout's.
  ShowSwitchedLayoutState(toFull);
}

// Each layout has its own play and pause buttons and title, which went stale while the other
// layout was shown.
void PlayerVideoComponent::ShowSwitchedLayoutState(bool toFull) {
  PlayerVideoComponent* shown = toFull ? static_cast<PlayerVideoComponent*>(engine::FindObjectOfType<UIVideoComponentFull>())
                                       : engine::FindObjectOfType<UIVideoComponent>();
  if (shown) {
    shown->ShowRealPlayState();
  }
  ContentsOverlay* overlay = toFull ? static_cast<ContentsOverlay*>(engine::FindObjectOfType<BaseContentsUIFull>())
                                    : engine::FindObjectOfType<BaseContentsUI>();
  if (overlay) {
    overlay->LayoutShown();
  }
}

// Three cases: playing gives a true flag and the pause button; paused gives a false flag and the
// play button; neither, as with no manager or a stopped video, gives a false flag but still the
// pause button.
void PlayerVideoComponent::ShowRealPlayState() {
  UXManager::VideoPlayerManager* manager = _videoPlayer.get();
  bool paused = manager && manager->IsPaused();
  _playing = manager && manager->IsPlaying();
  ScreenUtil::SetActive(_playObject, paused);
  ScreenUtil::SetActive(_pauseObject, !paused);
}

// Sets the same eight objects as ShowFull, each to the opposite state, so the result does not
// depend on what was shown before. An object added to one method belongs in the other too.
void PlayerVideoComponent::ShowWindowed() {
  ScreenUtil::SetActive(_TvMonitorTop, true);
  ScreenUtil::SetActive(_TvMonitorBottom, true);
  ScreenUtil::SetActive(_blackBG, true);
  ScreenUtil::SetActive(_componentObject, true);
  ScreenUtil::SetActive(_componentObjectFull, false);
  ScreenUtil::SetActive(_baseContentObject, true);
  ScreenUtil::SetActive(_baseContentObjectFull, false);
  ScreenUtil::SetActive(_smallButtonObject, true);
  ApplyRect(kWindowedOffsetMin, kWindowedOffsetMax);
}

void PlayerVideoComponent::ShowFull() {
  ScreenUtil::SetActive(_TvMonitorTop, false);
  ScreenUtil::SetActive(_TvMonitorBottom, false);
  ScreenUtil::SetActive(_componentObject, false);
  ScreenUtil::SetActive(_blackBG, false);
  ScreenUtil::SetActive(_componentObjectFull, true);
  ScreenUtil::SetActive(_baseContentObject, false);
  ScreenUtil::SetActive(_baseContentObjectFull, true);
  ScreenUtil::SetActive(_smallButtonObject, false);
  ApplyRect(kFullOffsetMin, kFullOffsetMax);
}

// The upper-right offset is negative to move inwards. The windowed insets take 84.55 from each
// side, 69.2 from the bottom and 9.6 from the top, so a parent 1000 wide and 600 high leaves a
// picture of 830.9 by 521.2.
void PlayerVideoComponent::ApplyRect(engine::Vector2 offsetMin, engine::Vector2 offsetMax) {
  if (engine::RectTransform* rect = _pos.get()) {
    rect->SetOffsetMin(offsetMin);
    rect->SetOffsetMax(offsetMax);
  }
}

void PlayerVideoComponent::onChannelURL() {
  // The action captures nothing, so it does not depend on this component still existing when it is
  // run, and the address is looked up only then.
  LeaveApp::Leave("onChannelURL", [] { ScreenUtil::OpenURL(ChannelPageUrl(engine::Config::Global())); });
}

void PlayerVideoComponent::OnADPopup() {
  // onPlay toggles, so calling it for an episode that already plays would pause it.
  if (_playing) {
    return;
  }
  _playing = true;
  onPlay(true);
}

void PlayerVideoComponent::OnADPopupNO() {
  if (!_playing) {
    onPlay(false);
  }
}

// Not guarded by the popup flags. On the playing path only the flag and the player change; the
// buttons stay as they were.
void PlayerVideoComponent::onExitButClick() {
  if (_playing) {
    _playing = false;
    if (UXManager::VideoPlayerManager* manager = _videoPlayer.get()) {
      manager->TogglePlayback();
    }
    return;
  }
  ScreenUtil::SetActive(_pauseObject, true);
}

// Changes the buttons only; the flag is left to the manager's own events, as it is in ShowPlaying.
void PlayerVideoComponent::onEndCallFunc() {
  ScreenUtil::SetActive(_pauseObject, false);
  ScreenUtil::SetActive(_playObject, true);
}

void PlayerVideoComponent::ShowPlaying() {
  ScreenUtil::SetActive(_playObject, false);
  ScreenUtil::SetActive(_pauseObject, true);
}

}  // namespace UXUI
