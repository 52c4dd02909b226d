/*
 * Builds the scene of the episode list and the player: it lays out three canvases, adds the
 * screens' components, sets their fields and binds the buttons. What has been made so far travels
 * in one Built record, a local of PlayScene::Build. The builders fill its object pointers,
 * AddPlayerScreens and AddListScreen read those and fill the component pointers, and the binding
 * functions read both. The helpers dereference these pointers without a check, so a step moved
 * ahead of the one that fills its pointers would read null. Preparing the hidden pictures and
 * dropping the unused ones close the build.
 */
#include "screens/scenes/PlayScene.h"

#include <string>

#include "engine/render/ImagePrefetch.h"
#include "engine/ui/UIRenderer.h"
#include "screens/BaseContentsUI.h"
#include "screens/BaseContentsUIFull.h"
#include "screens/EpisodeHandOff.h"
#include "screens/EpisodeResume.h"
#include "screens/ModifyScreenRate.h"
#include "screens/PlayerControls.h"
#include "screens/UIVideoComponent.h"
#include "screens/UIVideoComponentFull.h"
#include "screens/UIVideoPlayerScroll.h"
#include "screens/VideoPlayerBackground.h"
#include "screens/scenes/BreakScreenBuilder.h"
#include "screens/scenes/CoverScreenCanvas.h"
#include "screens/scenes/EpisodeListBuilder.h"
#include "screens/scenes/ParentGateBuilder.h"
#include "screens/scenes/PlayerBuilder.h"
#include "screens/scenes/PopupBuilder.h"
#include "screens/scenes/SeekBarDock.h"
#include "services/AdsControl.h"
#include "video/SRAWContainer.h"
#include "video/VideoPlayerTest.h"

namespace UXUI {

namespace {

using engine::Button;
using engine::SceneObject;

// Everything the builders made, and the screens put on it.
struct Built {
  // Filled by the three builders, which must all have run before AddPlayerScreens: the overlays
  // take fields from the player, the list and the popups alike.
  PlayerObjects player;
  ListObjects list;
  PopupObjects popups;
  // The component pointers own nothing, as the components belong to their scene objects. They stay
  // null until AddPlayerScreens runs, or AddListScreen in the case of listScreen.
  UIVideoComponent* video = nullptr;
  UIVideoComponentFull* videoFull = nullptr;
  BaseContentsUI* overlay = nullptr;
  BaseContentsUIFull* overlayFull = nullptr;
  VideoPlayerBackground* background = nullptr;
  ModifyScreenRate* listScreen = nullptr;
  PlayerControls* controls = nullptr;
};

// ---- the screens' fields ----

void SetVideoFields(PlayerVideoComponent& video, const PlayerObjects& player, const PlayerLayout& own) {
  // Each video component gets the controls and the base of both layouts, whichever one it serves.
  // The small buttons, the frame halves, the picture and the shade exist once and are shared by
  // the two components.
  video._componentObject = *player.windowed.controls;
  video._componentObjectFull = *player.full.controls;
  video._baseContentObject = *player.windowed.base;
  video._baseContentObjectFull = *player.full.base;
  video._smallButtonObject = *player.smallButtons;
  // These four come from the component's own layout. Passing the other layout here would update
  // time labels and play buttons that are hidden while this one is shown.
  video._timeText = *own.time;
  video._totalTimeText = *own.total;
  video._playObject = own.play->sceneObject();
  video._pauseObject = own.pause->sceneObject();
  video._TvMonitorTop = *player.tvTop;
  video._TvMonitorBottom = *player.tvBottom;
  video._rawImage = *player.picture;
  video._blackBG = *player.blackBG;
}

// Run once for each layout: `own` supplies the lock, the panels, the title and the ring, while the
// popups, the list and the shade are the same objects for both overlays.
void SetOverlayFields(ContentsOverlay& overlay, const Built& built, const PlayerLayout& own, SceneArt& art) {
  overlay._lockButton = *own.lock;
  // The order matters: index 0 is the open lock, the picture PlayerBuilder first puts on the
  // button, and index 1 the closed one.
  overlay._lockSprite = {art.Sprite("btn_lock_off"), art.Sprite("btn_lock_on")};
  overlay._componentObject = *own.controls;
  overlay._baseObject = *own.topPanel;
  overlay._lockObject = *own.lockPanel;
  overlay._blackBG = *built.player.blackBG;
  overlay._videoTitleTxt = *own.title;
  overlay._ADPopup = *built.popups.offer;
  overlay._ADYesno = *built.popups.offerPanel;
  overlay.adText = *built.popups.offerText;
  overlay.DL_Popup = *built.popups.download;
  overlay.SelectListObj = *built.list.root;
  // Appended in the order PlayerBuilder made them, clockwise from the top: of the 16 dots, index 0
  // is at twelve o'clock and index 4 at three o'clock.
  for (engine::SceneObject* dot : own.unlockRing) {
    overlay._unlockRing.emplace_back(*dot);
  }
  overlay._unlockHint = *own.unlockHint;
  overlay._unlockHintText = *own.unlockHintText;
}

// The values are matched by position, not by name, and the buttons share one type, so swapping two
// of them here would still compile and only show up as the wrong button reacting.
PlayerControls::Buttons ControlButtons(const PlayerLayout& layout) {
  return {*layout.play, *layout.pause, *layout.backward, *layout.forward, *layout.previous, *layout.next,
          *layout.layoutSwitch};
}

// For the windowed layout only. The full-screen layout has plain fills instead of bar pictures,
// and PlayerBuilder sets no topBar or bottomBar there, so calling this with it would dereference
// pointers that were never filled.
void SetLooks(BaseContentsUI& overlay, const PlayerLayout& windowed, SceneArt& art) {
  overlay.TopUI = *windowed.topBar;
  overlay.BottomUI = *windowed.bottomBar;
  overlay.TopUI_1 = art.Sprite("bar_top_1");
  overlay.TopUI_2 = art.Sprite("bar_top_2");
  overlay.TopUI_3 = art.Sprite("bar_top_3");
  overlay.BottomUI_1 = art.Sprite("bar_bottom_1");
  overlay.BottomUI_2 = art.Sprite("bar_bottom_2");
  overlay.BottomUI_3 = art.Sprite("bar_bottom_3");
  overlay.ExitBtn = windowed.back->GetComponent<engine::Image>();
  // The list counts from 0 while the bar fields count from 1: btn_back_1 is at index 0 and goes
  // with TopUI_1 and BottomUI_1.
  overlay.spriteBackBtn = {art.Sprite("btn_back_1"), art.Sprite("btn_back_2"), art.Sprite("btn_back_3")};
}

void AddPlayerScreens(Built& built, SceneArt& art) {
  auto& container = SceneObject::Create("Playback").AddComponent<UXManager::SRAWContainer>();
  container._rawImage = *built.player.picture;
  container._videoComponent = *built.player.pictureArea;

  // The screens sit on objects of their own, not under the layouts' bases. PlayerBuilder leaves
  // the full-screen base inactive, and a component placed under it would be inactive with it.
  SceneObject& windowed = SceneObject::Create("WindowedPlayer");
  built.video = &windowed.AddComponent<UIVideoComponent>();
  SetVideoFields(*built.video, built.player, built.player.windowed);
  SceneObject& full = SceneObject::Create("FullScreenPlayer");
  built.videoFull = &full.AddComponent<UIVideoComponentFull>();
  SetVideoFields(*built.videoFull, built.player, built.player.full);

  // The overlay shares an object with its layout's video component. Its fields are set after it is
  // added, so code that runs while it wakes cannot count on them.
  built.overlay = &windowed.AddComponent<BaseContentsUI>();
  SetOverlayFields(*built.overlay, built, built.player.windowed, art);
  SetLooks(*built.overlay, built.player.windowed, art);
  // Only the windowed overlay gets the bubble, which PlayerBuilder makes among the windowed
  // layout's small buttons.
  built.overlay->DL_Icon_talk = *built.player.talkBubble;
  built.overlayFull = &full.AddComponent<BaseContentsUIFull>();
  SetOverlayFields(*built.overlayFull, built, built.player.full, art);

  // Goes on the clear rectangle that covers the whole player and takes touches, beneath the paused
  // sign and the controls of both layouts.
  built.background = &built.player.touch->AddComponent<VideoPlayerBackground>();
  built.background->ExistToast = *built.popups.exit;
  built.background->_ToastText = *built.popups.exitText;
  built.background->_androidid = *built.popups.androidId;
  built.background->_udid = *built.popups.deviceId;

  // The component is on the bar, 1200 by 96 units, but its image is the track, 1200 by 40: the
  // touch area is taller than the part that is drawn.
  built.player.seekBar->AddComponent<UIVideoPlayerScroll>()._image = *built.player.seekTrack;
  // On the player's root, the parent of both layouts, so hiding either layout's base leaves this
  // component and the dock active.
  built.controls = &built.player.root->AddComponent<PlayerControls>();
  built.controls->windowed = ControlButtons(built.player.windowed);
  built.controls->full = ControlButtons(built.player.full);
  built.controls->pausedSign = built.player.pausedSign->sceneObject();
  // There is a single seek bar, made inside the windowed slot. The dock gets both slots, which
  // have the same size, so the bar fits either one.
  auto& dock = built.player.root->AddComponent<SeekBarDock>();
  dock.bar = *built.player.seekBar;
  dock.windowedSlot = *built.player.windowed.seekSlot;
  dock.fullSlot = *built.player.full.seekSlot;
}

void AddListScreen(Built& built, SceneArt& art) {
  // On an object of its own that stays active while the list is hidden, so the characters' animation
  // routine, started once at creation, runs for the whole scene.
  built.listScreen = &SceneObject::Create("EpisodeList").AddComponent<ModifyScreenRate>();
  ModifyScreenRate& list = *built.listScreen;
  list.logo = *built.list.logo;
  list.red = *built.list.red;
  list.yellow = *built.list.yellow;
  list.img_red = *built.list.redImage;
  list.img_yellow = *built.list.yellowImage;
  // Two pictures for each character, the red pair at 0 and 1 and the yellow pair at 2 and 3.
  list.char_Sprite = {art.Sprite("char_red_1"), art.Sprite("char_red_2"), art.Sprite("char_yellow_1"),
                      art.Sprite("char_yellow_2")};
  // Slots are filled by index rather than appended, so an entry keeps the position it has in the
  // builder's list.
  for (size_t number = 0; number < built.list.entries.size(); ++number) {
    list.objList[number] = *built.list.entries[number];
  }
  list.objContent = *built.list.content;
  list.smallScroll = *built.list.indicator;
}

// ---- buttons ----

void Bind(Button* button, const engine::Object& owner, const std::string& handler, std::function<void()> call) {
  UiBuilder::Bind(*button, owner, handler, std::move(call));
}

// For handlers that take an argument. The text only accompanies the call, which carries its own
// value, so the two have to be changed together: "true" goes with onPlay(true).
void Bind(Button* button, const engine::Object& owner, const std::string& handler, const std::string& argument,
          std::function<void()> call) {
  UiBuilder::Bind(*button, owner, handler, argument, std::move(call));
}

// The buttons both layouts have: each press goes to the layout's overlay (which keeps the
// controls shown) and to its video component (which plays, pauses and seeks).
template <class Overlay, class Video>
void BindTransport(const PlayerLayout& layout, Overlay& overlay, Video& video, const std::string& overlayType,
                   const std::string& videoType) {
  // Play and pause are two buttons in the same place, told apart by the flag they pass. Each is
  // bound twice, to the overlay first and then to the video component.
  Bind(layout.play, overlay, overlayType + ".onPlay", "true", [&overlay] { overlay.onPlay(true); });
  Bind(layout.play, video, videoType + ".onPlay", "true", [&video] { video.onPlay(true); });
  Bind(layout.pause, overlay, overlayType + ".onPlay", "false", [&overlay] { overlay.onPlay(false); });
  Bind(layout.pause, video, videoType + ".onPlay", "false", [&video] { video.onPlay(false); });
  Bind(layout.forward, overlay, overlayType + ".OnForward", [&overlay] { overlay.OnForward(); });
  Bind(layout.forward, video, videoType + ".OnForward", [&video] { video.OnForward(); });
  Bind(layout.backward, overlay, overlayType + ".OnBackward", [&overlay] { overlay.OnBackward(); });
  Bind(layout.backward, video, videoType + ".OnBackward", [&video] { video.OnBackward(); });
  // From here each button has one target: previous, next, lock and back go to the overlay, the
  // layout switch to the video component.
  Bind(layout.previous, overlay, overlayType + ".OnPrevButton", [&overlay] { overlay.OnPrevButton(); });
  Bind(layout.next, overlay, overlayType + ".OnNextButton", [&overlay] { overlay.OnNextButton(); });
  Bind(layout.lock, overlay, overlayType + ".OnLock", [&overlay] { overlay.OnLock(); });
  Bind(layout.back, overlay, overlayType + ".OnGotoSelectList", [&overlay] { overlay.OnGotoSelectList(); });
  Bind(layout.layoutSwitch, video, videoType + ".onFullScreen", [&video] { video.onFullScreen(); });
}

void BindPlayer(const Built& built) {
  // The handlers capture references to the components, not `built`, which is gone once
  // PlayScene::Build returns, long before a button is pressed.
  BaseContentsUI& overlay = *built.overlay;
  UIVideoComponent& video = *built.video;
  BindTransport(built.player.windowed, overlay, video, "BaseContentsUI", "UIVideoComponent");
  BindTransport(built.player.full, *built.overlayFull, *built.videoFull, "BaseContentsUIFull", "UIVideoComponentFull");
  // The channel, store and download buttons exist only in the windowed layout, so they are bound
  // once, to its components.
  Bind(built.player.channel, video, "UIVideoComponent.onChannelURL", [&video] { video.onChannelURL(); });
  Bind(built.player.store, video, "UIVideoComponent.onGooglePlayURL", [&video] { video.onGooglePlayURL(); });
  Bind(built.player.download, overlay, "BaseContentsUI.OnDLPopupIcon", [&overlay] { overlay.OnDLPopupIcon(); });
  PlayerControls& controls = *built.controls;
  Bind(built.player.pausedSign, controls, "PlayerControls.OnPausedSign", [&controls] { controls.OnPausedSign(); });
}

// The popups are shared by both layouts; their buttons call the windowed overlay's handlers,
// which act on the same popup objects and the same background flag as the full-screen ones.
void BindPopups(const Built& built) {
  BaseContentsUI& overlay = *built.overlay;
  const PopupObjects& popups = built.popups;
  Bind(popups.offerYes, overlay, "BaseContentsUI.OnADYes", [&overlay] { overlay.OnADYes(); });
  Bind(popups.offerNo, overlay, "BaseContentsUI.OnADNo", [&overlay] { overlay.OnADNo(); });
  for (int app = 0; app < 2; ++app) {
    const std::string number = std::to_string(app);
    // An app's icon and its get button do the same thing: for app 1 both call OnDLPopupDownload
    // with "1".
    for (Button* button : {popups.appIcon[app], popups.appGet[app]}) {
      // `number` is captured by value because the local ends with this pass of the loop. The
      // string_view is made at the press, over the handler's own copy.
      Bind(button, overlay, "BaseContentsUI.OnDLPopupDownload", number,
           [&overlay, number] { overlay.OnDLPopupDownload(std::string_view(number)); });
    }
  }
  Bind(popups.downloadClose, overlay, "BaseContentsUI.OnDLPopupClr", [&overlay] { overlay.OnDLPopupClr(); });
  VideoPlayerBackground& background = *built.background;
  Bind(popups.exitYes, background, "VideoPlayerBackground.ExitYesBtn", [&background] { background.ExitYesBtn(); });
  Bind(popups.exitNo, background, "VideoPlayerBackground.ExitNoBtn", [&background] { background.ExitNoBtn(); });
}

void BindList(const Built& built) {
  ModifyScreenRate& list = *built.listScreen;
  for (size_t number = 0; number < built.list.buttons.size(); ++number) {
    const std::string id = std::to_string(number);
    // The id is the button's position as text, so the fourth button sends "3". As with the popups,
    // the handler keeps its own copy of the string.
    Bind(built.list.buttons[number], list, "ModifyScreenRate.OnListClick", id,
         [&list, id] { list.OnListClick(std::string_view(id)); });
  }
}

}  // namespace

void PlayScene::Build(engine::Scene&) {
  SceneObject::Create("AdsControl").AddComponent<AdsControl>();
  SceneObject::Create("VideoPlayerTest").AddComponent<VideoPlayerTest>();
  SceneObject::Create("EpisodeResume").AddComponent<EpisodeResume>();

  SceneArt art;
  UiBuilder ui(art);
  // The player keeps the picture's 16:9 shape (letterboxed on other windows); the list and the
  // popups over it reach the window's edges.
  SceneObject& playerCanvas = ui.Canvas("PlayerCanvas", 0);
  // The second argument stacks the canvases: the player at 0, the list over it at 1 and the popups
  // on top at 2.
  SceneObject& listCanvas = ui.Canvas("ListCanvas", 1);
  listCanvas.AddComponent<CoverScreenCanvas>();
  SceneObject& popupCanvas = ui.Canvas("PopupCanvas", 2);
  popupCanvas.AddComponent<CoverScreenCanvas>();
  Built built;
  built.player = PlayerBuilder(ui).Build(playerCanvas);
  built.list = EpisodeListBuilder(ui).Build(listCanvas);
  BreakScreenBuilder breakScreen(ui);
  breakScreen.Build(*built.list.root);  // over the cards, when the day's time is used up
  built.popups = PopupBuilder(ui).Build(popupCanvas);
  // Comes after the popups and before the gate, because the gate has to be added last to the popup
  // canvas to be drawn above everything else on it.
  breakScreen.BuildSettings(*built.list.root, popupCanvas);
  ParentGateBuilder(ui).Build(popupCanvas);  // over the popups: Yes and the get buttons ask it

  // The components come before the bindings, since the handlers capture references to them.
  AddPlayerScreens(built, art);
  AddListScreen(built, art);
  BindPlayer(built);
  BindPopups(built);
  BindList(built);
  // The windowed and full-screen players' frame, bars and buttons go to the device while the
  // list is shown: the first frames after a pick or a layout switch then only draw them. The
  // picture's place (the windowed layout's until a switch) gets its streaming device texture.
  for (SceneObject* hidden : {built.player.tvTop, built.player.tvBottom, built.player.windowed.base,
                              built.player.full.base, built.player.pictureArea}) {
    engine::UIRenderer::Prepare(*hidden);
  }
  EpisodeHandOff::Install();
  // Kept last, since the sprite lookups and the preparation above may still want pictures that
  // were decoded ahead.
  engine::ImagePrefetch::Clear();  // pictures the build did not draw
}

}  // namespace UXUI
