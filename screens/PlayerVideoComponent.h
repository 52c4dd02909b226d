#pragma once
// UXUI::PlayerVideoComponent: what the two video components of the player share. The picture (a
// raw image), the play and pause buttons, the time texts, the ten-second seek buttons, the
// layout switch and the outside links. UIVideoComponent (windowed) and UIVideoComponentFull
// (full screen) derive from it; the scene finds each by its own type.
//
// It observes the VideoPlayerManager only to know whether the episode plays (`_playing`); the
// events never change the buttons, which change only through onPlay, onExitButClick,
// onEndCallFunc and ShowPlaying.
//
// Guarded handlers (onPlay, OnForward, OnBackward, onFullScreen) do nothing while the
// sibling-app popup, an episode change or the exit question is open (VideoPlayerBackground).
//
// The layout switch: the windowed layout shows the television frame, the windowed control panel
// and base content and the small buttons, with the picture inset in the frame; the full-screen
// layout hides them, shows the full-screen panel and base content, and the picture fills its
// parent. The switch writes the background's _bFull and the app controller's bCurScreen
// together.
//
// Main thread only.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/ComponentMembers.h"
#include "video/VideoPlayerManager.h"

namespace UXUI {

class PlayerVideoComponent : public engine::Behaviour, public UXManager::VideoPlayerManager::Observer {
 public:
  // Seconds moved by one press of a seek button.
  static constexpr int _seekSeconds = 10;
  // The picture's insets from its parent in UI reference units: lower-left offset (left,
  // bottom) and upper-right offset (-right, -top).
  static constexpr engine::Vector2 kWindowedOffsetMin{84.55f, 69.2f};
  static constexpr engine::Vector2 kWindowedOffsetMax{-84.55f, -9.6f};
  static constexpr engine::Vector2 kFullOffsetMin{0, 0};
  static constexpr engine::Vector2 kFullOffsetMax{0, 0};
  static constexpr const char* kZeroTime = "00:00";

  // Set by the scene builder.
  engine::Ref<engine::SceneObject> _componentObject;        // the windowed control panel
  engine::Ref<engine::SceneObject> _componentObjectFull;    // the full-screen control panel
  engine::Ref<engine::SceneObject> _baseContentObject;      // the windowed base content
  engine::Ref<engine::SceneObject> _baseContentObjectFull;  // the full-screen base content
  engine::Ref<engine::SceneObject> _smallButtonObject;      // small buttons of the windowed layout
  engine::Ref<engine::Text> _timeText;                      // current position, "MM:SS"
  engine::Ref<engine::Text> _totalTimeText;                 // length of the episode, "MM:SS"
  engine::Ref<engine::SceneObject> _playObject;             // shown while not playing
  engine::Ref<engine::SceneObject> _pauseObject;            // shown while playing
  engine::Ref<engine::SceneObject> _TvMonitorTop;           // television frame, upper piece
  engine::Ref<engine::SceneObject> _TvMonitorBottom;        // television frame, lower piece
  engine::Ref<engine::RawImage> _rawImage;                  // where the video is drawn
  engine::Ref<engine::SceneObject> _blackBG;                // backdrop behind the windowed controls

  // Play and pause buttons (the play button passes true): toggles the player. Guarded.
  void onPlay(bool isPlay);
  // Seek buttons: ten seconds on or back. Guarded.
  void OnForward();
  void OnBackward();
  // The full-screen button of this layout: switches the layout. Guarded.
  void onFullScreen();
  // The switch itself, unguarded: the window's own full-screen state changed (window manager,
  // --fullscreen) and the layout follows it. The layout switched to shows the real play state
  // on its play and pause buttons and the playing episode's title, and keeps the lock.
  void SwitchLayout();
  // Opens the series' channel on the video site.
  void onChannelURL();
  // For the sibling-app popup's buttons.
  void OnADPopup();
  void OnADPopupNO();

  // From the overlay when it returns to the list: pauses a playing episode, else shows the
  // pause button.
  void onExitButClick();
  // From the overlay at the end of an episode: the play button shown, the pause button hidden.
  void onEndCallFunc();
  // From the overlay when it starts an episode (a list choice or a step), which plays at once:
  // the pause button shown, the play button hidden, whatever an end or a pause left up.
  void ShowPlaying();
  // The play and pause buttons and _playing as the player is now: play shown while it is paused.
  void ShowRealPlayState();

  // The guard flags of the scene's background, looked up at each call.
  bool getADPopup() const;
  bool getExitPopup() const;

  // Whether the component takes the episode to be playing.
  bool playing() const { return _playing; }
  // The picture's rectangle transform, taken at creation.
  engine::RectTransform* pos() const { return _pos.get(); }

  void VideoPlayerPrepare() override {}
  void VideoPlayerPlay() override { _playing = true; }
  void VideoPlayerDone() override { _playing = false; }
  void VideoPlayerPause(bool pause) override { _playing = !pause; }
  void VideoPlayerStop() override { _playing = false; }
  void VideoPlayerError(const std::string&) override {}

  UX_MEMBERS(PlayerVideoComponent, void, UX_FIELD(_componentObject), UX_FIELD(_componentObjectFull),
             UX_FIELD(_baseContentObject), UX_FIELD(_baseContentObjectFull), UX_FIELD(_smallButtonObject),
             UX_FIELD(_timeText), UX_FIELD(_totalTimeText), UX_FIELD(_playObject), UX_FIELD(_pauseObject),
             UX_FIELD(_TvMonitorTop), UX_FIELD(_TvMonitorBottom), UX_FIELD(_rawImage), UX_FIELD(_blackBG),
             UX_FIELD(_playing, ComponentMembers::kNonPublic));

 protected:
  explicit PlayerVideoComponent(bool playing) : _playing(playing) {}
  PlayerVideoComponent(const PlayerVideoComponent& other) = default;

  void Awake() override;
  void Start() override;
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // follows the playing video, whose frames come anyway
  void OnDestroy() override;

  // Called at the end of a switch back to the windowed layout.
  virtual void ReturnedToWindowed() {}

 private:
  void ShowWindowed();
  void ShowFull();
  void ApplyRect(engine::Vector2 offsetMin, engine::Vector2 offsetMax);
  void ShowPlayState();
  static void ShowSwitchedLayoutState(bool toFull);

  engine::Ref<UXManager::VideoPlayerManager> _videoPlayer;
  engine::Ref<engine::RectTransform> _pos;
  bool _playing;
};

}  // namespace UXUI
