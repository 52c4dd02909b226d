#include "screens/scenes/PlayerBuilder.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/ui/RectTransform.h"
#include "screens/scenes/CroppedFill.h"

namespace UXUI {

namespace {

// The windowed bars (artwork sizes) and the full-screen bands, canvas units.
constexpr float kTopBarHeight = 160;
constexpr float kBottomBarHeight = 260;
constexpr float kTopBandHeight = 140;
constexpr float kBottomBandHeight = 240;
// Centres across the screen of the transport row: previous, back 10 s, play, on 10 s, next.
constexpr float kPreviousX = 600, kBackwardX = 760, kPlayX = 960, kForwardX = 1160, kNextX = 1320;
constexpr float kLockX = 1660, kSwitchX = 1810;
// The ring that fills round the lock while it is held: dots and their distance from its centre.
constexpr int kUnlockDots = 16;
constexpr float kUnlockRadius = 50;  // over the rim of the button's face: below it the screen ends
// The seek row: the current time, the bar, the length. It sits right of centre: the talk bubble
// of the download button takes the left end of the windowed bar.
constexpr float kTimeX = 390, kSeekX = 1080, kTotalX = 1762;
constexpr engine::Vector2 kSeekSize{1200, 96};  // the touch area; the track is 40 units tall
constexpr engine::Vector2 kTrackSize{1200, 40};

TextStyle TimeStyle(bool light) {
  return TextStyle{.size = 32, .color = light ? palette::kWhite : palette::kInk, .wrap = false};
}

TextStyle TitleStyle(bool light) {
  return TextStyle{.size = 46, .color = light ? palette::kWhite : palette::kInk, .wrap = false};
}

}  // namespace

PlayerObjects PlayerBuilder::Build(engine::SceneObject& canvas) {
  PlayerObjects player;
  player.root = &_ui.Rect("Player", canvas, Box::Fill());
  BuildPicture(player);
  BuildWindowed(player);
  BuildFull(player);
  BuildSeekBar(player);
  return player;
}

void PlayerBuilder::BuildPicture(PlayerObjects& player) {
  player.pictureArea = &_ui.Rect("PictureArea", *player.root, Box::Fill());
  // The video component insets the picture in the frame at creation.
  auto& picture = _ui.Rect("Picture", *player.pictureArea, Box::Fill()).AddComponent<engine::RawImage>();
  picture.SetColor(engine::Color::Black());
  picture.SetRaycastTarget(false);
  // The first picture of the first pick then goes into a device texture made while the list
  // was shown (UIRenderer::Prepare, with the windowed layout's frame).
  picture.SetStreamsAhead(true);
  player.picture = &picture;
  player.pictureArea->SetActive(false);  // the contents player's container shows it at the first play

  player.tvTop = &_ui.Picture("TvMonitorTop", *player.root, Box::TopBand(540), "tv_frame_top").sceneObject();
  player.tvBottom = &_ui.Picture("TvMonitorBottom", *player.root, Box::BottomBand(540), "tv_frame_bottom").sceneObject();
  player.touch = &_ui.Fill("Touch", *player.root, Box::Fill(), engine::Color::Clear(), true).sceneObject();
  // Over the touch surface, which would take its taps, and under both layouts' controls; the
  // centre of the canvas is inside the picture in both layouts.
  player.pausedSign = &_ui.ArtButton("PausedSign", *player.root, 960, 540, "paused_sign");
  player.pausedSign->sceneObject().SetActive(false);
}

// ---- windowed ----

void PlayerBuilder::BuildWindowed(PlayerObjects& player) {
  PlayerLayout& layout = player.windowed;
  layout.base = &_ui.Rect("WindowedUI", *player.root, Box::Fill());
  player.blackBG = &_ui.Fill("BlackBG", *layout.base, Box::Fill(), palette::kShade, false).sceneObject();
  BuildWindowedTop(layout);
  BuildWindowedControls(player);
  BuildLock(layout, *layout.base, kBottomBarHeight, 185, "");
}

void PlayerBuilder::BuildWindowedTop(PlayerLayout& layout) {
  engine::SceneObject& panel = _ui.Rect("TopPanel", *layout.base, Box::TopBand(kTopBarHeight));
  layout.topPanel = &panel;
  layout.topBar = &_ui.Picture("TopBar", panel, Box::Fill(), "bar_top_1", true);
  layout.back = &_ui.ArtButton("BackButton", panel, 88, 72, "btn_back_1");
  layout.title = &_ui.Label("Title", panel, Box::FromTopLeft(960, 62, {1180, 96}), "", TitleStyle(false));
}

void PlayerBuilder::BuildWindowedControls(PlayerObjects& player) {
  PlayerLayout& layout = player.windowed;
  engine::SceneObject& panel = _ui.Rect("ControlPanel", *layout.base, Box::BottomBand(kBottomBarHeight));
  layout.controls = &panel;
  layout.bottomBar = &_ui.Picture("BottomBar", panel, Box::Fill(), "bar_bottom_1", true);
  BuildTransport(layout, panel, 80, 185, false);
  layout.layoutSwitch = &_ui.ArtButton("FullScreenButton", panel, kSwitchX, 185, "btn_fullscreen_enter");
  BuildSmallButtons(player, panel);
}

void PlayerBuilder::BuildSmallButtons(PlayerObjects& player, engine::SceneObject& panel) {
  engine::SceneObject& group = _ui.Rect("SmallButtons", panel, Box::Fill());
  player.smallButtons = &group;
  player.download = &_ui.ArtButton("DownloadButton", group, 100, 185, "btn_download");
  player.channel = &_ui.ArtButton("ChannelButton", group, 240, 185, "btn_channel");
  player.store = &_ui.ArtButton("StoreButton", group, 380, 185, "btn_store");
  // Above and right of the download button: the tail's tip (26, 150 in the picture) just above
  // the button's upper right, the bubble's bottom clear of the channel button's face.
  engine::Image& bubble = _ui.PictureAt("TalkBubble", group, 150 - 26 + 110, 115 - 150 + 80, "talk_bubble");
  player.talkBubble = &bubble.sceneObject();
}

// ---- full screen ----

void PlayerBuilder::BuildFull(PlayerObjects& player) {
  PlayerLayout& layout = player.full;
  layout.base = &_ui.Rect("FullUI", *player.root, Box::Fill());

  engine::SceneObject& top = _ui.Rect("TopPanelFull", *layout.base, Box::TopBand(kTopBandHeight));
  layout.topPanel = &top;
  _ui.Fill("TopBandFull", top, Box::Fill(), palette::kBand, true);
  layout.back = &_ui.ArtButton("BackButtonFull", top, 88, 70, "btn_back_3");
  layout.title = &_ui.Label("TitleFull", top, Box::FromTopLeft(960, 70, {1180, 96}), "", TitleStyle(true));

  engine::SceneObject& panel = _ui.Rect("ControlPanelFull", *layout.base, Box::BottomBand(kBottomBandHeight));
  layout.controls = &panel;
  _ui.Fill("BottomBandFull", panel, Box::Fill(), palette::kBand, true);
  BuildTransport(layout, panel, 60, 165, true);
  layout.layoutSwitch = &_ui.ArtButton("WindowedButton", panel, kSwitchX, 165, "btn_fullscreen_leave");
  BuildLock(layout, *layout.base, kBottomBandHeight, 165, "Full");
  layout.base->SetActive(false);  // the app opens in the windowed layout
}

// ---- shared pieces ----

void PlayerBuilder::BuildTransport(PlayerLayout& layout, engine::SceneObject& panel, float seekY, float rowY,
                                   bool light) {
  const std::string suffix = light ? "Full" : "";
  layout.seekSlot = &_ui.Rect("SeekSlot" + suffix, panel, Box::FromTopLeft(kSeekX, seekY, kSeekSize));
  layout.time = &_ui.Label("Time" + suffix, panel, Box::FromTopLeft(kTimeX, seekY, {110, 50}), "00:00", TimeStyle(light));
  layout.total = &_ui.Label("TotalTime" + suffix, panel, Box::FromTopLeft(kTotalX, seekY, {110, 50}), "00:00",
                            TimeStyle(light));
  layout.previous = &_ui.ArtButton("PrevButton" + suffix, panel, kPreviousX, rowY, "btn_prev");
  layout.backward = &_ui.ArtButton("BackwardButton" + suffix, panel, kBackwardX, rowY, "btn_backward_10");
  layout.play = &_ui.ArtButton("PlayButton" + suffix, panel, kPlayX, rowY, "btn_play");
  layout.pause = &_ui.ArtButton("PauseButton" + suffix, panel, kPlayX, rowY, "btn_pause");
  layout.forward = &_ui.ArtButton("ForwardButton" + suffix, panel, kForwardX, rowY, "btn_forward_10");
  layout.next = &_ui.ArtButton("NextButton" + suffix, panel, kNextX, rowY, "btn_next");
  // An episode starts playing as soon as it is chosen, so pause is the button first shown.
  layout.play->sceneObject().SetActive(false);
}

void PlayerBuilder::BuildLock(PlayerLayout& layout, engine::SceneObject& parent, float height, float rowY,
                              const std::string& suffix) {
  layout.lockPanel = &_ui.Rect("LockPanel" + suffix, parent, Box::BottomBand(height));
  layout.lock = &_ui.ArtButton("LockButton" + suffix, *layout.lockPanel, kLockX, rowY, "btn_lock_off");
  for (int dot = 0; dot < kUnlockDots; ++dot) {
    // Clockwise from the top (y grows downwards here).
    double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * dot / kUnlockDots;
    float x = kLockX + kUnlockRadius * static_cast<float>(std::cos(angle));
    float y = rowY + kUnlockRadius * static_cast<float>(std::sin(angle));
    engine::SceneObject& made =
        _ui.PictureAt("UnlockDot" + suffix + std::to_string(dot), *layout.lockPanel, x, y, "unlock_dot").sceneObject();
    made.SetActive(false);
    layout.unlockRing.push_back(&made);
  }
  // Above the lock, clear of the ring.
  engine::Image& hint =
      _ui.Fill("UnlockHint" + suffix, *layout.lockPanel, Box::FromTopLeft(kLockX - 40, rowY - 130, {400, 64}),
               palette::kCream, false);
  layout.unlockHint = &hint.sceneObject();
  layout.unlockHintText = &_ui.Label("UnlockHintText" + suffix, hint.sceneObject(), Box::Fill(), "",
                                     TextStyle{.size = 36, .color = palette::kInk, .wrap = false});
  layout.unlockHint->SetActive(false);
}

void PlayerBuilder::BuildSeekBar(PlayerObjects& player) {
  engine::SceneObject& bar = _ui.Rect("SeekBar", *player.windowed.seekSlot, Box::Fill());
  _ui.Fill("SeekTouch", bar, Box::Fill(), engine::Color::Clear(), true);
  player.seekBar = &bar;
  player.seekTrack = &_ui.Picture("SeekTrack", bar, Box::Centred(kTrackSize), "seek_track");

  engine::SceneObject& fillArea = _ui.Rect("SeekFillArea", bar, Box::Centred(kTrackSize));
  engine::SceneObject& fill = _ui.Rect("SeekFill", fillArea, Box::Fill());
  auto& fillImage = fill.AddComponent<engine::RawImage>();
  fillImage.SetTexture(_ui.art().Sprite("seek_fill")->texture());
  fillImage.SetRaycastTarget(false);
  fill.AddComponent<CroppedFill>();

  engine::SceneObject& handleArea = _ui.Rect("SeekHandleArea", bar, Box::Centred(kTrackSize));
  engine::Image& handle = _ui.Picture("SeekHandle", handleArea, Box::Centred({96, 96}), "seek_handle");
  auto& handleRect = handle.rectTransform();
  // The slider stretches the handle over its area's height; 56 more make it 96 tall. The knob's
  // centre is 46 of 96 from the picture's top.
  handleRect.SetSizeDelta({96, 56});
  handleRect.SetPivot({0.5f, 0.52f});

  auto& slider = bar.AddComponent<engine::Slider>();
  slider.SetFillRect(&static_cast<engine::RectTransform&>(fill.transform()));
  slider.SetHandleRect(&handleRect);
  slider.SetValueWithoutNotify(0);
}

}  // namespace UXUI
