#include "ScreenFixture.h"

#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/EpisodeHandOff.h"
#include "support/media/TestClips.h"
#include "video/SRAWContainer.h"
#include "video/VideoPlayerTest.h"

namespace screens_test {

namespace {

using engine::SceneObject;

// Anchors on the parent's opposite corners with no extra size make the object cover its parent
// whatever size that has.
engine::RectTransform& Stretch(SceneObject& object) {
  auto& rect = object.AddComponent<engine::RectTransform>();
  rect.SetAnchorMin({0, 0});
  rect.SetAnchorMax({1, 1});
  rect.SetSizeDelta({0, 0});
  return rect;
}

}  // namespace

ScreensTest::ScreensTest() { PackageClips(); }

// Gives every episode number the same short clip, kClipFrames / kClipFps seconds long, so tests
// tell episodes apart by number or path and not by picture. A keyframe every 5 frames keeps the
// run from a keyframe to a seek's target short.
void ScreensTest::PackageClips() {
  media_test::ClipSpec clipSpec;
  clipSpec.frames = kClipFrames;
  clipSpec.frameRate = kClipFps;
  clipSpec.keyframeInterval = 5;
  std::filesystem::path clip = media_test::SharedClip(clipSpec);
  PackageCatalogue([&clip](int) { return clip; });
}

// The sprite is also kept in `sprites` under its name, where SetOverlayFields finds the lock
// pictures. A second sprite of the same name takes the first one's place there.
std::shared_ptr<engine::Sprite> ScreensTest::MakeSprite(const std::string& name) {
  auto sprite = engine::Sprite::Create(engine::Texture::Create(4, 4), engine::Rect(0, 0, 4, 4), {0.5f, 0.5f});
  sprite->name = name;
  sprites[name] = sprite;
  return sprite;
}

// The name is the key in `_objects`, so it has to be unique in the whole scene and not just among
// siblings: a repeat replaces the earlier entry, and later lookups reach the new object. Without a
// parent the object stays at the root.
SceneObject& ScreensTest::Make(const std::string& name, SceneObject* parent) {
  SceneObject& object = SceneObject::Create(name);
  if (parent) {
    object.transform().SetParent(&parent->transform(), false);
  }
  _objects[name] = object;
  return object;
}

engine::Text& ScreensTest::MakeText(const std::string& name, SceneObject& parent) {
  auto& text = Make(name, &parent).AddComponent<engine::Text>();
  text.SetRaycastTarget(false);
  return text;
}

// Looks up the name given to Make, even if the object was renamed since; an unknown name gives
// null.
SceneObject* ScreensTest::Find(const std::string& name) {
  auto it = _objects.find(name);
  return it == _objects.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------
// The scene

void ScreensTest::BuildPlayScene() {
  {
    engine::BuildScope scope;
    ads = &Make("AdsControl", nullptr).AddComponent<UXUI::AdsControl>();
    SceneObject& canvas = Make("Canvas", nullptr);
    canvas.AddComponent<engine::Canvas>();
    // The player comes before the overlays, which look up its Component, ComponentFull and
    // BlackBG.
    BuildPlayer(canvas);
    BuildOverlays(canvas);
    BuildSeekBar(canvas);
    BuildList(canvas);
    Make("Starter", nullptr).AddComponent<UXUI::VideoPlayerTest>();
  }
  UXUI::EpisodeHandOff::Install();
  Frame();
}

void ScreensTest::BuildPlayer(SceneObject& canvas) {
  SceneObject& back = Make("Background", &canvas);
  Stretch(back);
  back.AddComponent<engine::Image>().SetColor(engine::Color::Black());
  background = &back.AddComponent<UXUI::VideoPlayerBackground>();
  background->ExistToast = Make("ExitToast", &canvas);
  background->_ToastText = MakeText("ToastText", Obj("ExitToast"));
  background->_androidid = MakeText("AndroidId", back);
  background->_udid = MakeText("Udid", back);
  // The toast's text is its child, so this hides both.
  Obj("ExitToast").SetActive(false);

  SceneObject& picture = Make("Picture", &canvas);
  Stretch(picture);
  auto& rawImage = picture.AddComponent<engine::RawImage>();
  // The picture covers the whole canvas, background included; not being a raycast target, it lets
  // presses through.
  rawImage.SetRaycastTarget(false);
  canvas.AddComponent<UXManager::SRAWContainer>()._rawImage = rawImage;

  // Bare objects, made before SetVideoFields looks them up.
  for (const char* name : {"TvTop", "TvBottom", "BlackBG", "Component", "ComponentFull", "BaseContent",
                           "BaseContentFull", "SmallButtons", "Play", "Pause", "PlayFull", "PauseFull"}) {
    Make(name, &canvas);
  }
  MakeText("Time", canvas);
  MakeText("Total", canvas);
  // The scene opens windowed, with the play buttons shown.
  for (const char* name : {"Pause", "PauseFull", "ComponentFull", "BaseContentFull"}) {
    Obj(name).SetActive(false);
  }
  video = &Make("VideoComponent", &canvas).AddComponent<UXUI::UIVideoComponent>();
  videoFull = &Make("VideoComponentFull", &canvas).AddComponent<UXUI::UIVideoComponentFull>();
  SetVideoFields(*video, "");
  SetVideoFields(*videoFull, "Full");
}

// Only the play and pause objects follow the suffix: "Full" picks PlayFull and PauseFull.
// Everything else is the same object for both components, so what one does to the time text or the
// monitor frame shows for the other too.
void ScreensTest::SetVideoFields(UXUI::PlayerVideoComponent& target, const std::string& suffix) {
  target._componentObject = Obj("Component");
  target._componentObjectFull = Obj("ComponentFull");
  target._baseContentObject = Obj("BaseContent");
  target._baseContentObjectFull = Obj("BaseContentFull");
  target._smallButtonObject = Obj("SmallButtons");
  target._timeText = Obj("Time").GetComponent<engine::Text>();
  target._totalTimeText = Obj("Total").GetComponent<engine::Text>();
  target._playObject = Obj("Play" + suffix);
  target._pauseObject = Obj("Pause" + suffix);
  target._TvMonitorTop = Obj("TvTop");
  target._TvMonitorBottom = Obj("TvBottom");
  target._rawImage = Obj("Picture").GetComponent<engine::RawImage>();
  target._blackBG = Obj("BlackBG");
}

void ScreensTest::BuildOverlays(SceneObject& canvas) {
  for (const std::string suffix : {"", "Full"}) {
    for (const char* name : {"Base", "Lock", "ADPopup", "ADYesno", "DLPopup", "DLTalk"}) {
      Make(name + suffix, &canvas);
    }
    auto& lockButton = Make("LockButton" + suffix, &Obj("Lock" + suffix));
    lockButton.AddComponent<engine::Image>();
    lockButton.AddComponent<engine::Button>();
    MakeText("Title" + suffix, canvas);
    MakeText("AdText" + suffix, Obj("ADPopup" + suffix));
    // The panels made above are siblings on the canvas, so closing ADPopup hides AdText with it
    // but leaves ADYesno active; DLTalk likewise stays active beside a closed DLPopup.
    Obj("ADPopup" + suffix).SetActive(false);
    Obj("DLPopup" + suffix).SetActive(false);
  }
  // One hidden object that both overlays take as their list; it is separate from the ListScreen
  // that BuildList makes.
  Make("List", &canvas).SetActive(false);
  // Both have to be made before SetOverlayFields reads them by these names.
  MakeSprite("lock off");
  MakeSprite("lock on");

  overlay = &Make("Overlay", &canvas).AddComponent<UXUI::BaseContentsUI>();
  SetOverlayFields(*overlay, "");
  overlay->_componentObject = Obj("Component");
  for (const char* name : {"TopUI", "BottomUI", "ExitBtn"}) {
    Make(name, &canvas).AddComponent<engine::Image>().SetRaycastTarget(false);
  }
  overlay->TopUI = Obj("TopUI").GetComponent<engine::Image>();
  overlay->BottomUI = Obj("BottomUI").GetComponent<engine::Image>();
  overlay->ExitBtn = Obj("ExitBtn").GetComponent<engine::Image>();
  overlay->TopUI_1 = MakeSprite("top 1");
  overlay->TopUI_2 = MakeSprite("top 2");
  overlay->TopUI_3 = MakeSprite("top 3");
  overlay->BottomUI_1 = MakeSprite("bottom 1");
  overlay->BottomUI_2 = MakeSprite("bottom 2");
  overlay->BottomUI_3 = MakeSprite("bottom 3");
  overlay->spriteBackBtn = {MakeSprite("back 1"), MakeSprite("back 2")};

  overlayFull = &Make("OverlayFull", &canvas).AddComponent<UXUI::BaseContentsUIFull>();
  SetOverlayFields(*overlayFull, "Full");
  overlayFull->_componentObject = Obj("ComponentFull");
}

// The lock pictures go in as off, then on. They, the backdrop and the list are shared by both
// overlays; the other fields take the suffixed object.
void ScreensTest::SetOverlayFields(UXUI::ContentsOverlay& target, const std::string& suffix) {
  target._lockButton = Obj("LockButton" + suffix).GetComponent<engine::Button>();
  target._lockSprite = {sprites["lock off"], sprites["lock on"]};
  target._baseObject = Obj("Base" + suffix);
  target._lockObject = Obj("Lock" + suffix);
  target._blackBG = Obj("BlackBG");
  target._videoTitleTxt = Obj("Title" + suffix).GetComponent<engine::Text>();
  target._ADPopup = Obj("ADPopup" + suffix);
  target._ADYesno = Obj("ADYesno" + suffix);
  target.adText = Obj("AdText" + suffix).GetComponent<engine::Text>();
  target.DL_Popup = Obj("DLPopup" + suffix);
  target.DL_Icon_talk = Obj("DLTalk" + suffix);
  target.SelectListObj = Obj("List");
}

void ScreensTest::BuildSeekBar(SceneObject& canvas) {
  SceneObject& bar = Make("SeekBar", &canvas);
  auto& rect = bar.AddComponent<engine::RectTransform>();
  rect.SetAnchorMin({0.5f, 0});
  rect.SetAnchorMax({0.5f, 0});
  // With both anchors on one point, this is the bar's full size. The two constants give only its
  // width, so moving both by the same amount shifts nothing: the place comes from the anchored
  // position below.
  rect.SetSizeDelta({kSeekRight - kSeekLeft, 40});
  rect.SetAnchoredPosition({0, kSeekY});
  auto& track = bar.AddComponent<engine::Image>();
  slider = &bar.AddComponent<engine::Slider>();
  scroll = &bar.AddComponent<UXUI::UIVideoPlayerScroll>();
  scroll->_image = track;
}

void ScreensTest::BuildList(SceneObject& canvas) {
  SceneObject& screen = Make("ListScreen", &canvas);
  for (const char* name : {"Logo", "Red", "Yellow", "Content", "SmallScroll"}) {
    Make(name, &screen).AddComponent<engine::RectTransform>();
  }
  list = &screen.AddComponent<UXUI::ModifyScreenRate>();
  list->logo = Obj("Logo");
  list->red = Obj("Red");
  list->yellow = Obj("Yellow");
  list->img_red = Make("RedImage", &Obj("Red")).AddComponent<engine::Image>();
  list->img_yellow = Make("YellowImage", &Obj("Yellow")).AddComponent<engine::Image>();
  // Order matters: the red pair first, then the yellow pair.
  list->char_Sprite = {MakeSprite("red 0"), MakeSprite("red 1"), MakeSprite("yellow 0"), MakeSprite("yellow 1")};
  list->objContent = Obj("Content");
  list->smallScroll = Obj("SmallScroll");
  for (int number = 0; number < UXUI::EpisodeCatalogue::kCount; ++number) {
    std::string entryName = "Entry" + std::to_string(number);
    SceneObject& entry = Make(entryName, &Obj("Content"));
    for (const char* child : {"title_1", "title_2", "text_vod"}) {
      // Filed under a key such as "Entry3/title_1", so that the cards' children do not replace one
      // another in the table, then renamed to the plain "title_1" shared by every card. Lookups
      // through Find still need the long key.
      MakeText(entryName + "/" + child, entry).sceneObject().SetName(child);
    }
    Make(entryName + "/play", &entry).SetName("play");
    // A card's index in the list is its episode number.
    list->objList[static_cast<size_t>(number)] = entry;
  }
}

// ---------------------------------------------------------------------------------------------
// Frames and input

void ScreensTest::Wait(double seconds, double dt) {
  // Rounds to the nearest whole frame, since a plain cast could lose one: 0.3 / 0.1 comes out just
  // under 3 and would be cut to 2, while adding 0.5 gives 3. The time that passes is frames * dt,
  // up to half a frame off `seconds`, and a wait shorter than half a frame runs none.
  int frames = static_cast<int>(seconds / dt + 0.5);
  for (int i = 0; i < frames; ++i) {
    Frame({}, dt);
  }
}

}  // namespace screens_test
