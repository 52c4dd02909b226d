#pragma once
// UXUI::PlayerBuilder: the objects of the player, in both layouts, for the play scene's builder
// (PlayScene), which adds the screens' components to them and binds the buttons. Drawing order,
// back to front:
//
//   PictureArea / Picture   the episode (the contents player's raw image); the area stays off
//                           until the first video plays
//   TvMonitorTop, -Bottom   the television frame around the windowed picture
//   Touch                   the see-through surface that takes taps on the picture
//   PausedSign              the large play button shown over a paused picture
//   WindowedUI              the windowed layout: backdrop, top bar (back, title), control panel
//                           (seek bar, times, transport, layout switch, small buttons with the
//                           download button's talk bubble) and the lock panel (the lock, the
//                           ring of dots that fills while it is held, the "hold" hint)
//   FullUI                  the full-screen layout: see-through bands with the same controls
//
// Layout numbers are canvas units of the 1920 x 1080 reference, taken from the artwork's notes.
// Main thread only.

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "screens/scenes/UiBuilder.h"

namespace UXUI {

// One layout's controls.
struct PlayerLayout {
  engine::SceneObject* base = nullptr;       // the layout's root (shown while it is active)
  engine::SceneObject* topPanel = nullptr;   // back button and title
  engine::SceneObject* controls = nullptr;   // seek bar, times, transport and layout switch
  engine::SceneObject* lockPanel = nullptr;  // the lock button
  engine::SceneObject* seekSlot = nullptr;   // where the seek bar sits in this layout
  engine::Image* topBar = nullptr;           // windowed only: the bars that take a look
  engine::Image* bottomBar = nullptr;
  engine::Text* title = nullptr;
  engine::Text* time = nullptr;
  engine::Text* total = nullptr;
  engine::Button* back = nullptr;
  engine::Button* play = nullptr;
  engine::Button* pause = nullptr;
  engine::Button* backward = nullptr;
  engine::Button* forward = nullptr;
  engine::Button* previous = nullptr;
  engine::Button* next = nullptr;
  engine::Button* layoutSwitch = nullptr;
  engine::Button* lock = nullptr;
  std::vector<engine::SceneObject*> unlockRing;  // the ring's dots, clockwise from the top
  engine::SceneObject* unlockHint = nullptr;
  engine::Text* unlockHintText = nullptr;
};

struct PlayerObjects {
  engine::SceneObject* root = nullptr;
  engine::SceneObject* pictureArea = nullptr;
  engine::RawImage* picture = nullptr;
  engine::SceneObject* tvTop = nullptr;
  engine::SceneObject* tvBottom = nullptr;
  engine::SceneObject* touch = nullptr;
  engine::Button* pausedSign = nullptr;
  engine::SceneObject* blackBG = nullptr;
  PlayerLayout windowed;
  PlayerLayout full;
  engine::SceneObject* smallButtons = nullptr;
  engine::Button* channel = nullptr;
  engine::Button* store = nullptr;
  engine::Button* download = nullptr;
  engine::SceneObject* talkBubble = nullptr;
  engine::SceneObject* seekBar = nullptr;  // carries the Slider
  engine::Image* seekTrack = nullptr;
};

class PlayerBuilder {
 public:
  explicit PlayerBuilder(UiBuilder& ui) : _ui(ui) {}

  // Main thread only. Builds the player under `canvas`.
  PlayerObjects Build(engine::SceneObject& canvas);

 private:
  void BuildPicture(PlayerObjects& player);
  void BuildWindowed(PlayerObjects& player);
  void BuildWindowedTop(PlayerLayout& layout);
  void BuildWindowedControls(PlayerObjects& player);
  void BuildSmallButtons(PlayerObjects& player, engine::SceneObject& panel);
  void BuildFull(PlayerObjects& player);
  // The transport row and the times, on a panel whose button row is centred `rowY` and whose
  // seek row is centred `seekY` from its top; `light` texts for a dark band.
  void BuildTransport(PlayerLayout& layout, engine::SceneObject& panel, float seekY, float rowY, bool light);
  void BuildLock(PlayerLayout& layout, engine::SceneObject& parent, float height, float rowY,
                 const std::string& suffix);
  void BuildSeekBar(PlayerObjects& player);

  UiBuilder& _ui;
};

}  // namespace UXUI
