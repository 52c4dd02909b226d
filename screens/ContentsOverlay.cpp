#include "screens/ContentsOverlay.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/data/Config.h"
#include "engine/data/Resources.h"
#include "engine/media/VideoClip.h"
#include "engine/ui/Image.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/EpisodeResume.h"
#include "screens/ModifyScreenRate.h"
#include "screens/PlayerVideoComponent.h"
#include "screens/ScreenUtil.h"
#include "screens/VideoPlayerBackground.h"
#include "services/AdsConfigKeys.h"
#include "services/AdsControl.h"
#include "services/LeaveApp.h"
#include "video/VideoPlayerController.h"
#include "video/VideoPlayerTest.h"

namespace UXUI {

namespace {

// The list's play marker follows the episode a step plays.
void MarkPlayingEntry(int32_t number) {
  if (ModifyScreenRate* list = ModifyScreenRate::Instance()) {
    list->MarkPlaying(number);
  }
}

using UXManager::VideoPlayerController;

std::shared_ptr<engine::VideoClip> LoadClip(int32_t number) {
  return engine::Resources::Load<engine::VideoClip>(EpisodeCatalogue::ClipPath(number));
}

void Play(VideoPlayerController* controller, std::shared_ptr<engine::VideoClip> clip, const char* who) {
  if (!controller) {
    engine::Log::Error(std::string(who) + ": there is no VideoPlayerController");
    return;
  }
  controller->PlayVideo(std::move(clip), nullptr, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and the frame

void ContentsOverlay::AwakeCommon() {
  adPopupText = kOfferQuestionKorean;
  adPopupTextEng = kOfferQuestionEnglish;
  _lock = false;
  _displayedTime = _maxContinueDisplayTime;
}

void ContentsOverlay::Update() {
  // The hold first: it keeps the lock panel up before the panel check counts its time down.
  FollowUnlockHold();
  CheckComponentPanel();
  CountDownHint();
  BlinkTalkBubble();
}

int32_t ContentsOverlay::CurrentNumber() { return VideoPlayerController::_curVideoNumber; }

bool ContentsOverlay::getADPopup() const {
  VideoPlayerBackground* background = ScreenUtil::Background();
  return background && background->getADPopup();
}

bool ContentsOverlay::getExitPopup() const {
  VideoPlayerBackground* background = ScreenUtil::Background();
  return background && background->getExitPopup();
}

void ContentsOverlay::SetADPopupFlag(bool open) {
  if (VideoPlayerBackground* background = ScreenUtil::Background()) {
    background->setADPopup(open);
  }
}

// ---------------------------------------------------------------------------------------------
// 1. Display time

void ContentsOverlay::ResetDisplayTime(bool pressedBackground) {
  setVideoTitleText(CurrentNumber());
  _pressedBackground = pressedBackground;
  if (pressedBackground) {
    _displayedTime = _openUIComponents ? 0 : _maxContinueDisplayTime;
    _openUIComponents = !_openUIComponents;
    if (ScreenUtil::EpisodePaused()) {
      // A paused picture keeps its controls (with the play button): a tap shows, never hides.
      _openUIComponents = true;
      _displayedTime = _maxContinueDisplayTime;
    }
  } else {
    _openUIComponents = true;
    _displayedTime = _maxContinueDisplayTime;
  }
  engine::Log::Info(std::string("ResetDisplayTime:: ") + (pressedBackground ? "True" : "False"));
}

void ContentsOverlay::CheckComponentPanel() {
  if (_pressedBackground) {
    ApplyPressedBackground();
  } else if (ScreenUtil::IsActive(_componentObject) || ScreenUtil::IsActive(_lockObject) ||
             ScreenUtil::IsActive(_baseObject)) {
    CountDownDisplayTime();
  } else if (_openUIComponents) {
    ReopenPanels();
  }
}

void ContentsOverlay::ApplyPressedBackground() {
  bool showControls = !_lock && _openUIComponents;
  ScreenUtil::SetActive(_componentObject, showControls);
  ScreenUtil::SetActive(_baseObject, showControls);
  ScreenUtil::SetActive(_lockObject, _openUIComponents);
  _pressedBackground = false;
  if (!_openUIComponents || _lock) {
    ScreenUtil::SetActive(_blackBG, false);
  } else if (ShowsBackdrop()) {
    ScreenUtil::SetActive(_blackBG, true);
  }
}

void ContentsOverlay::CountDownDisplayTime() {
  if (ScreenUtil::EpisodePaused()) {
    _displayedTime = _maxContinueDisplayTime;  // the time counts from the next play
    return;
  }
  _displayedTime -= static_cast<float>(engine::Time::deltaTime());
  if (_displayedTime > 0) {
    return;
  }
  ScreenUtil::SetActive(_componentObject, false);
  ScreenUtil::SetActive(_baseObject, false);
  ScreenUtil::SetActive(_lockObject, false);
  _openUIComponents = false;
  ScreenUtil::SetActive(_blackBG, false);
}

// The panels were hidden by a step that asked for them again (_openUIComponents): they come
// back, and the next tap restarts the full time instead of hiding them.
void ContentsOverlay::ReopenPanels() {
  ScreenUtil::SetActive(_lockObject, true);
  if (!_lock) {
    ScreenUtil::SetActive(_componentObject, true);
    ScreenUtil::SetActive(_baseObject, true);
    if (ShowsBackdrop()) {
      ScreenUtil::SetActive(_blackBG, true);
    }
  }
  _openUIComponents = false;
}

// ---------------------------------------------------------------------------------------------
// 2. Lock

// A tap turns the lock on; while it is on, a tap only shows the hint: the lock goes off by a
// hold (FollowUnlockHold), which small hands do not manage by chance.
void ContentsOverlay::OnLock() {
  if (std::exchange(_swallowLockClick, false)) {
    return;  // the release of the hold that has just unlocked
  }
  if (_lock) {
    ShowHint();
    ResetDisplayTime(false);
    engine::Log::Info("lock: hold to unlock");
    return;
  }
  SetLockEverywhere(true, *this);
}

// One lock for both layouts: the overlay whose button acted shows the change at once, the
// other one takes it when its layout is shown (LayoutShown).
void ContentsOverlay::SetLockEverywhere(bool on, ContentsOverlay& acting) {
  for (ContentsOverlay* overlay : engine::FindObjectsOfType<ContentsOverlay>()) {
    if (overlay != &acting) {
      overlay->_lock = on;
      overlay->ShowLockSprite();
    }
  }
  acting.SetLock(on);
  engine::Log::Info(on ? "lock: on" : "lock: off");
}

void ContentsOverlay::SetLock(bool on) {
  _lock = on;
  ShowLockSprite();
  ScreenUtil::SetActive(_componentObject, !_lock);
  ScreenUtil::SetActive(_baseObject, !_lock);
  ResetDisplayTime(false);
  if (ShowsBackdrop()) {
    ScreenUtil::SetActive(_blackBG, !_lock);
  }
}

void ContentsOverlay::FollowUnlockHold() {
  engine::Button* button = _lockButton.get();
  if (!button || !button->isPressed()) {
    _swallowLockClick = false;  // a release off the button makes no click to swallow
    if (_holdSeconds > 0) {
      _holdSeconds = 0;
      ShowRing(0);
    }
    return;
  }
  if (!_lock || _swallowLockClick) {
    return;
  }
  _holdSeconds += static_cast<float>(engine::Time::deltaTime());
  _displayedTime = _maxContinueDisplayTime;  // the lock panel stays while it is held
  // A little slack: sums of 1 / fps frame steps are not exact.
  if (_holdSeconds + 1e-3f < kUnlockHoldSeconds) {
    ShowRing(unlockProgress());
    return;
  }
  _holdSeconds = 0;
  ShowRing(0);
  _swallowLockClick = true;
  SetLockEverywhere(false, *this);
}

void ContentsOverlay::ShowRing(float fraction) {
  auto lit = static_cast<size_t>(std::clamp(fraction, 0.0f, 1.0f) * static_cast<float>(_unlockRing.size()) + 1e-3f);
  for (size_t dot = 0; dot < _unlockRing.size(); ++dot) {
    ScreenUtil::SetActive(_unlockRing[dot], dot < lit);
  }
}

void ContentsOverlay::ShowHint() {
  if (engine::Text* text = _unlockHintText.get()) {
    text->SetText(EpisodeCatalogue::IsKorean(ScreenUtil::LanguageCode()) ? kHoldHintKorean : kHoldHintEnglish);
  }
  ScreenUtil::SetActive(_unlockHint, true);
  _hintSeconds = kHintSeconds;
}

void ContentsOverlay::CountDownHint() {
  if (_hintSeconds <= 0) {
    return;
  }
  _hintSeconds -= static_cast<float>(engine::Time::deltaTime());
  if (_hintSeconds <= 0 || !_lock) {
    _hintSeconds = 0;
    ScreenUtil::SetActive(_unlockHint, false);
  }
}

void ContentsOverlay::ShowControls() {
  ScreenUtil::SetActive(_lockObject, true);
  ScreenUtil::SetActive(_componentObject, !_lock);
  ScreenUtil::SetActive(_baseObject, !_lock);
  ScreenUtil::SetActive(_blackBG, ShowsBackdrop() && !_lock);
}

void ContentsOverlay::LayoutShown() {
  setVideoTitleText(CurrentNumber());
  if (_lock) {
    ScreenUtil::SetActive(_componentObject, false);
    ScreenUtil::SetActive(_baseObject, false);
    ScreenUtil::SetActive(_blackBG, false);
  } else if (ScreenUtil::IsActive(_componentObject)) {
    // The controls come as one: the title, the back arrow and the lock with the transport row.
    ScreenUtil::SetActive(_baseObject, true);
    ScreenUtil::SetActive(_lockObject, true);
  }
}

void ContentsOverlay::ShowLockSprite() {
  size_t entry = _lock ? 1 : 0;
  if (_lockSprite.size() <= entry) {
    engine::Log::Error("OnLock: _lockSprite needs two sprites (lock off, lock on)");
    return;
  }
  engine::Button* button = _lockButton.get();
  engine::Image* image = button ? button->GetComponent<engine::Image>() : nullptr;
  if (image) {
    image->SetSprite(_lockSprite[entry]);
  }
}

// ---------------------------------------------------------------------------------------------
// 3. Episodes

void ContentsOverlay::setVideoTitleText(int32_t curNum) {
  engine::Text* text = _videoTitleTxt.get();
  if (!text) {
    return;
  }
  auto title = EpisodeCatalogue::Title(ScreenUtil::LanguageCode(), curNum);
  text->SetText(title ? std::string(*title) : std::string());
}

void ContentsOverlay::OnFirstStartBtn() {
  AdsControl* ads = ScreenUtil::Ads("OnFirstStartBtn");
  if (!ads) {
    return;
  }
  int32_t number = ads->selectListNumber;
  StartClip(UXUI::VideoPlayerTest::controller.get(), number, "OnFirstStartBtn");
  VideoPlayerController::_curVideoNumber = number;
  setVideoTitleText(number);
  // All the controls, however long the list was up: its display time ran out meanwhile and
  // hid the title, the back arrow and the lock, which the transport row alone would not bring.
  ShowControls();
  _openUIComponents = true;
  _displayedTime = _maxContinueDisplayTime;
  ScreenUtil::SetActive(SelectListObj, false);
  ads->bSelectListPopup = false;
}

void ContentsOverlay::OnGotoSelectList() {
  // The download popup and a gate asked from it belong to the episode that is left.
  ScreenUtil::SetActive(DL_Popup, false);
  ScreenUtil::CloseParentGate();
  // Before the list shows: its cards read where the entry was left.
  EpisodeResume::KeepNow("back to the list");
  ScreenUtil::SetActive(SelectListObj, true);
  if (AdsControl* ads = ScreenUtil::Ads("OnGotoSelectList")) {
    ads->bSelectListPopup = true;
  }
  ResetDisplayTime(false);
  if (PlayerVideoComponent* component = VideoComponent()) {
    component->onExitButClick();
  }
}

void ContentsOverlay::OnEndCallFunc() {
  ResetDisplayTime(false);
  if (PlayerVideoComponent* component = VideoComponent()) {
    component->onEndCallFunc();
  }
}

void ContentsOverlay::setSelectVideo() {
  int32_t current = CurrentNumber();
  int32_t number = _bPrevNextCheck ? EpisodeCatalogue::Next(current) : EpisodeCatalogue::Previous(current);
  VideoPlayerController::_curVideoNumber = number;
  StartClip(engine::FindObjectOfType<VideoPlayerController>(), number, "setSelectVideo");
  setVideoTitleText(number);
  ResetDisplayTime(false);
  SetADPopupFlag(false);
  ScreenUtil::SetActive(_ADPopup, false);
  ScreenUtil::SetActive(_ADYesno, false);
  ShowControls();
  MarkPlayingEntry(number);
}

// Hands the clip of `number` to the player, which plays it at once, so the button shown is
// pause: after an end (play shown) or a pause the play button would stay up while it plays. A
// missing clip goes on to the controller all the same and leaves the buttons alone.
void ContentsOverlay::StartClip(VideoPlayerController* controller, int32_t number, const char* who) {
  std::shared_ptr<engine::VideoClip> clip = LoadClip(number);
  bool plays = controller && clip;
  EpisodeResume::Starting(number);
  Play(controller, std::move(clip), who);
  PlayerVideoComponent* component = VideoComponent();
  if (plays && component) {
    component->ShowPlaying();
  }
}

void ContentsOverlay::HideControlsForStep() {
  ScreenUtil::SetActive(_componentObject, false);
  ScreenUtil::SetActive(_blackBG, false);
  if (_openUIComponents) {
    ResetDisplayTime(true);
  }
}

void ContentsOverlay::OnPrevButton() {
  if (getADPopup() || getExitPopup()) {
    return;
  }
  _bPrevNextCheck = false;
  SetADPopupFlag(true);
  HideControlsForStep();
  setSelectVideo();
}

void ContentsOverlay::OnNextButton() {
  if (getADPopup() || getExitPopup()) {
    return;
  }
  int32_t current = CurrentNumber();
  _bPrevNextCheck = true;
  SetADPopupFlag(true);
  AdsControl* ads = ScreenUtil::Ads("OnNextButton");
  std::string sibling = engine::Config::Global().GetString(config_keys::kSiblingApp);
  bool installed = ads && ads->IsAppInstalled(sibling);
  if (!installed && current == EpisodeCatalogue::kLastEpisode) {
    OpenOffer();
    return;
  }
  HideControlsForStep();
  setSelectVideo();
}

// The episode goes on playing; the guard holds (_bADPopup) until No.
void ContentsOverlay::OpenOffer() {
  if (engine::Text* text = adText.get()) {
    text->SetText(EpisodeCatalogue::IsKorean(ScreenUtil::LanguageCode()) ? adPopupText : adPopupTextEng);
  }
  ScreenUtil::SetActive(_ADPopup, true);
  ScreenUtil::SetActive(_ADYesno, true);
  HideControlsForStep();
}

void ContentsOverlay::onPlay(bool) {
  if (GuardsPlaybackButtons() && (getADPopup() || getExitPopup())) {
    return;
  }
  ResetDisplayTime(false);
}

void ContentsOverlay::OnForward() {
  if (GuardsPlaybackButtons() && (getADPopup() || getExitPopup())) {
    return;
  }
  ResetDisplayTime(false);
}

void ContentsOverlay::OnBackward() {
  if (GuardsPlaybackButtons() && (getADPopup() || getExitPopup())) {
    return;
  }
  ResetDisplayTime(false);
}

// ---------------------------------------------------------------------------------------------
// 4. Popups

void ContentsOverlay::OnADYes() {
  LeaveApp::Leave("OnADYes", [] {
    const engine::Config& config = engine::Config::Global();
    ScreenUtil::OpenURL(StoreDetailsUrl(config, config.GetString(config_keys::kSiblingApp)));
  });
}

void ContentsOverlay::OnADNo() {
  SetADPopupFlag(false);
  ScreenUtil::SetActive(_ADPopup, false);
  ScreenUtil::SetActive(_ADYesno, false);
}

void ContentsOverlay::OnDLPopupIcon() { ScreenUtil::SetActive(DL_Popup, true); }

void ContentsOverlay::OpenPromotedApp(int32_t index) {
  const engine::Config& config = engine::Config::Global();
  engine::StringList promoted = config.GetStringList(config_keys::kPromotedApps);
  size_t entry = index == 0 ? 0 : 1;
  if (promoted.size() <= entry) {
    engine::Log::Error("OnDLPopupDownload: promoted_apps needs two package ids");
    return;
  }
  LeaveApp::Leave("OnDLPopupDownload", [package = promoted[entry]] {
    AdsControl* ads = ScreenUtil::Ads("OnDLPopupDownload");
    if (ads && ads->IsAppInstalled(package)) {
      ads->LaunchApp(package);
    } else {
      ScreenUtil::OpenURL(StoreDetailsUrl(engine::Config::Global(), package));
    }
  });
}

double ContentsOverlay::NextUpdateIn() const {
  bool panelsShown =
      ScreenUtil::IsActive(_componentObject) || ScreenUtil::IsActive(_lockObject) || ScreenUtil::IsActive(_baseObject);
  engine::Button* lockButton = _lockButton.get();
  bool holding = (lockButton && lockButton->isPressed()) || _holdSeconds > 0;  // the ring fills every frame
  if (_pressedBackground || (_openUIComponents && !panelsShown) || holding) {
    return 0;
  }
  double next = kNoFrameNeeded;
  if (_hintSeconds > 0) {
    next = static_cast<double>(_hintSeconds);
  }
  if (DL_Icon_talk) {
    // Update sees the time summed up to the frame before, so a toggle comes one frame after
    // its time is reached: that frame is asked for by the 0 here.
    double toggleAt = aniTime < kTalkBlinkSeconds ? kTalkBlinkSeconds : 2 * kTalkBlinkSeconds;
    next = std::min(next, std::max(0.0, toggleAt - static_cast<double>(aniTime)));
  }
  if (panelsShown) {
    next = std::min(next, std::max(0.0, static_cast<double>(_displayedTime)));
  }
  return next;
}

void ContentsOverlay::BlinkTalkBubble() {
  if (aniTime >= kTalkBlinkSeconds) {
    if (aniTime > 2 * kTalkBlinkSeconds) {
      aniTime = 0;
      ScreenUtil::SetActive(DL_Icon_talk, true);
    } else {
      ScreenUtil::SetActive(DL_Icon_talk, false);
    }
  }
  aniTime += static_cast<float>(engine::Time::deltaTime());
}

}  // namespace UXUI
