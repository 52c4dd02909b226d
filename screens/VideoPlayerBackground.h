#pragma once
// UXUI::VideoPlayerBackground: the touch surface behind the player, and the keeper of the play
// scene's three screen flags.
//
// A press on it shows or hides the controls of the active layout; the back key (Escape) goes
// from the player back to the episode list and, on the list, opens or closes the exit question.
// At creation it shows the device's Android ID and device identifier in two texts.
//
// The flags, all false at creation (the scene opens windowed, with nothing open):
//   _bFull            the full-screen layout is active (the layout switch writes it, together
//                     with the app controller's bCurScreen)
//   _bADPopup         the sibling-app popup is open or an overlay is changing episode
//   _bExitToastPopup  the exit question is open
// While either of the last two is true the guarded button handlers of the overlays and the video
// components do nothing; touches and the back key are ignored while _bADPopup is true.
//
// Exactly one lives in the play scene; the other screens find it by type at each use. The
// fields below "Set by the scene builder" are references the builder fills before Awake.
// Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Text.h"
#include "foundation/ComponentMembers.h"

namespace UXUI {

class BaseContentsUI;
class BaseContentsUIFull;

class VideoPlayerBackground : public engine::Behaviour, public engine::IPointerDownHandler {
 public:
  static constexpr const char* kExitQuestionKorean = "종료하시겠습니까?";
  static constexpr const char* kExitQuestionEnglish = "Do you want to exit the app?";

  // Set by the scene builder.
  engine::Ref<engine::SceneObject> ExistToast;  // the exit question popup with Yes and No
  engine::Ref<engine::Text> _ToastText;         // the exit question's text
  engine::Ref<engine::Text> _androidid;         // shows the device's Android ID
  engine::Ref<engine::Text> _udid;              // shows the device unique identifier

  // The flag accessors.
  void setFull(bool full) { _bFull = full; }
  bool getFull() const { return _bFull; }
  void setADPopup(bool full) { _bADPopup = full; }
  bool getADPopup() const { return _bADPopup; }
  bool getExitPopup() const { return _bExitToastPopup; }

  // Bound to the exit question's Yes button: quits the app.
  void ExitYesBtn();
  // Bound to its No button: closes the question.
  void ExitNoBtn();

  void OnPointerDown(engine::PointerEventData& eventData) override;

  UX_MEMBERS(VideoPlayerBackground, void, UX_FIELD(ExistToast), UX_FIELD(_ToastText), UX_FIELD(_androidid),
             UX_FIELD(_udid), UX_FIELD(_bFull, ComponentMembers::kNonPublic),
             UX_FIELD(_bADPopup, ComponentMembers::kNonPublic),
             UX_FIELD(_bExitToastPopup, ComponentMembers::kNonPublic));

 protected:
  void Awake() override;
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // the back key comes with input

 private:
  void ShowIdentity();
  void OnBackKey();
  void SetExitQuestion(bool open);
  BaseContentsUI* WindowedOverlay();
  BaseContentsUIFull* FullOverlay();

  engine::Ref<BaseContentsUI> _baseContentsUI;
  engine::Ref<BaseContentsUIFull> _baseContentsUIFull;
  bool _bFull = false;
  bool _bADPopup = false;
  bool _bExitToastPopup = false;
};

}  // namespace UXUI
