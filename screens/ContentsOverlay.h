#pragma once
// UXUI::ContentsOverlay: what the two player overlays share. BaseContentsUI (windowed) and
// BaseContentsUIFull (full screen) derive from it; the scene finds each by its own type.
//
// Sections:
//   1. Display time   controls that hide _maxContinueDisplayTime seconds after the last reset;
//                     a tap on the picture shows hidden controls and hides shown ones
//   2. Lock           keeps small hands off the controls; taps then show only the lock panel.
//                     It is one lock for both layouts and holds across steps, list choices, the
//                     back key and the end of an episode: a tap on the lock button turns it on,
//                     but only a press held kUnlockHoldSeconds (a ring of dots fills round the
//                     button) turns it off; a tap while it is on shows the hint.
//   3. Episodes       starting a list entry, previous and next (with the sibling-app offer at
//                     the last episode), and the way back to the list
//   4. Popups         the sibling-app offer, the download popup and its blinking talk bubble
//
// The per-frame panel check (Update) applies a pending tap, counts the display time down and
// reopens panels that a step asked for; then the hold on the lock is followed, and the talk
// bubble blinks (about 0.7 s shown, 0.7 s hidden). The display time counts only while the
// episode plays: a paused episode keeps its controls, and a tap on the picture does not hide
// them.
//
// Guarded handlers do nothing while the background's _bADPopup or _bExitToastPopup is true: the
// previous and next buttons always, play, pause and seek in the windowed overlay only.
//
// The layouts differ in the dark backdrop _blackBG, which the full-screen overlay never shows
// (ShowsBackdrop), in the video component they drive, and in what they do at creation.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "foundation/ComponentMembers.h"

namespace UXManager {
class VideoPlayerController;
}  // namespace UXManager

namespace UXUI {

class PlayerVideoComponent;

class ContentsOverlay : public engine::Behaviour {
 public:
  static constexpr const char* kOfferQuestionKorean = "14 ~ 26편까지 시청하시겠습니까?";
  static constexpr const char* kOfferQuestionEnglish = "Would you like to watch episodes 14 to 26?";
  // Seconds between the bubble's changes.
  static constexpr float kTalkBlinkSeconds = 0.7f;
  // Seconds the lock button is held to turn the lock off, and the hint a tap shows meanwhile.
  static constexpr float kUnlockHoldSeconds = 2;
  static constexpr float kHintSeconds = 2;
  static constexpr const char* kHoldHintEnglish = "Hold to unlock";
  static constexpr const char* kHoldHintKorean = "길게 눌러 잠금 해제";

  // Set by the scene builder (the display time may be given another value than 3 seconds).
  float _maxContinueDisplayTime = 3;                    // seconds the controls stay
  engine::Ref<engine::Button> _lockButton;              // the lock toggle
  std::vector<std::shared_ptr<engine::Sprite>> _lockSprite;  // [0] lock off, [1] lock on
  engine::Ref<engine::SceneObject> _componentObject;    // the control panel
  engine::Ref<engine::SceneObject> _baseObject;         // the base panel shown with the controls
  engine::Ref<engine::SceneObject> _lockObject;         // the panel holding the lock button
  engine::Ref<engine::SceneObject> _blackBG;            // the backdrop behind the controls
  engine::Ref<engine::Text> _videoTitleTxt;             // the episode title
  engine::Ref<engine::SceneObject> _ADPopup;            // the sibling-app offer popup
  engine::Ref<engine::SceneObject> _ADYesno;            // its question panel with Yes and No
  engine::Ref<engine::Text> adText;                     // the offer popup's text
  engine::Ref<engine::SceneObject> DL_Popup;            // the popup advertising other apps
  engine::Ref<engine::SceneObject> DL_Icon_talk;        // the talk bubble by the download icon
  engine::Ref<engine::SceneObject> SelectListObj;       // the episode list screen
  std::vector<engine::Ref<engine::SceneObject>> _unlockRing;  // dots round the lock, in fill order
  engine::Ref<engine::SceneObject> _unlockHint;         // "Hold to unlock", by the lock button
  engine::Ref<engine::Text> _unlockHintText;            // its text

  // The offer question in Korean and English, set at creation.
  std::string adPopupText;
  std::string adPopupTextEng;

  // ---- 1. display time ----
  // Restarts the display time; with `pressedBackground` (a tap on the picture) it toggles the
  // controls instead. Also refreshes the title.
  void ResetDisplayTime(bool pressedBackground);

  // ---- 3. episodes ----
  // Starts the list entry chosen last (the app controller's selectListNumber) in this layout.
  void OnFirstStartBtn();
  // Back to the episode list; a playing episode pauses. The back button's handler.
  void OnGotoSelectList();
  // At the end of an episode, after OnGotoSelectList: the play button shown again.
  void OnEndCallFunc();
  // Steps to the previous or next episode, as _bPrevNextCheck says.
  void setSelectVideo();
  // Shows the title of `curNum` in the current language (empty outside the catalogue).
  void setVideoTitleText(int32_t curNum);
  // From the layout switch, when this overlay's layout has just been shown: the playing
  // episode's title, and the controls hidden again while the lock is on.
  void LayoutShown();

  // ---- handlers bound to buttons ----
  void onPlay(bool isPlay);  // beside the video component's onPlay
  void OnForward();
  void OnBackward();
  void OnPrevButton();  // guarded
  void OnNextButton();  // guarded
  void OnLock();
  void OnADYes();  // the sibling app's store page; the popup stays open
  void OnADNo();   // closes the offer popup
  void OnDLPopupIcon();
  void OnCloseButton() {}

  // The guard flags of the scene's background, looked up at each call.
  bool getADPopup() const;
  bool getExitPopup() const;

  // State, for the scene and for checks.
  bool locked() const { return _lock; }
  float displayedTime() const { return _displayedTime; }
  bool openUIComponents() const { return _openUIComponents; }
  bool prevNextCheck() const { return _bPrevNextCheck; }
  // How far the hold on the lock button has got, 0..1.
  float unlockProgress() const { return _holdSeconds / kUnlockHoldSeconds; }

  // Listed: what the builder sets and the lock and display state; a gesture in progress is not.
  UX_MEMBERS(ContentsOverlay, void, UX_FIELD(_maxContinueDisplayTime), UX_FIELD(_lockButton), UX_FIELD(_lockSprite),
             UX_FIELD(_componentObject), UX_FIELD(_baseObject), UX_FIELD(_lockObject), UX_FIELD(_blackBG),
             UX_FIELD(_videoTitleTxt), UX_FIELD(_ADPopup), UX_FIELD(_ADYesno), UX_FIELD(adText), UX_FIELD(DL_Popup),
             UX_FIELD(DL_Icon_talk), UX_FIELD(SelectListObj), UX_FIELD(_unlockRing), UX_FIELD(_unlockHint),
             UX_FIELD(_unlockHintText), UX_FIELD(adPopupText), UX_FIELD(adPopupTextEng),
             UX_FIELD(_lock, ComponentMembers::kNonPublic), UX_FIELD(_displayedTime, ComponentMembers::kNonPublic),
             UX_FIELD(_openUIComponents, ComponentMembers::kNonPublic),
             UX_FIELD(_bPrevNextCheck, ComponentMembers::kNonPublic));

 protected:
  explicit ContentsOverlay(bool openUIComponents) : _openUIComponents(openUIComponents) {}

  void Update() override;
  // The talk bubble's next toggle, the controls' or the unlock hint's hiding time, or the next
  // frame for a panel change a tap asked for or while the lock button is held (the ring fills).
  double NextUpdateIn() const override;

  // The layout's video component.
  virtual PlayerVideoComponent* VideoComponent() const = 0;
  // Whether the backdrop is shown together with the controls (windowed only).
  virtual bool ShowsBackdrop() const = 0;
  // Whether play, pause and seek obey the guard rule (windowed only).
  virtual bool GuardsPlaybackButtons() const = 0;

  // The creation steps both layouts share: offer texts, lock off, full display time, the log.
  void AwakeCommon();
  // The store page or the launch of a promoted app, for the download popup.
  static void OpenPromotedApp(int32_t index);

 private:
  void CheckComponentPanel();
  void ApplyPressedBackground();
  void CountDownDisplayTime();
  void ReopenPanels();
  void BlinkTalkBubble();
  void ShowLockSprite();
  void SetLock(bool on);
  static void SetLockEverywhere(bool on, ContentsOverlay& acting);
  void FollowUnlockHold();
  void ShowRing(float fraction);
  void ShowHint();
  void CountDownHint();
  // The controls for the full display time: the lock panel, and unless locked the control
  // panel, the base panel and (windowed) the backdrop.
  void ShowControls();
  void StartClip(UXManager::VideoPlayerController* controller, int32_t number, const char* who);
  void HideControlsForStep();
  void OpenOffer();
  static void SetADPopupFlag(bool open);
  static int32_t CurrentNumber();

  bool _lock = false;
  float _displayedTime = 3;  // seconds left before the controls hide
  bool _openUIComponents;
  bool _pressedBackground = false;  // a tap waits for the next panel check
  bool _bPrevNextCheck = false;     // direction of the next step: true next, false previous
  float aniTime = 0;                // seconds of the talk bubble's cycle
  float _holdSeconds = 0;           // how long the lock button has been held while locked
  bool _swallowLockClick = false;   // the release that ends a hold is not a tap on the lock
  float _hintSeconds = 0;           // seconds left of the "Hold to unlock" hint
};

}  // namespace UXUI
