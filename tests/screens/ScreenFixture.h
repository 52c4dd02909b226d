#pragma once
// The screens' test fixture: the app fixture (no screen) with the real app controller, the real
// video core playing tiny generated clips packaged as the fifteen catalogue items, and a small
// play scene built the way the scene builder builds it: objects first, fields set, every Awake
// after the build.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "screens/BaseContentsUI.h"
#include "screens/BaseContentsUIFull.h"
#include "screens/ModifyScreenRate.h"
#include "screens/UIVideoComponent.h"
#include "screens/UIVideoComponentFull.h"
#include "screens/UIVideoPlayerScroll.h"
#include "screens/VideoPlayerBackground.h"
#include "services/AdsControl.h"
#include "support/app/AppFixture.h"

namespace screens_test {

class ScreensTest : public testing_support::AppFixture {
 protected:
  // Every packaged clip: 10 s at 5 fps, long enough that no episode ends while a test watches
  // the controls' timer.
  static constexpr int kClipFrames = 50;
  static constexpr int kClipFps = 5;
  static constexpr const char* kSibling = "com.Tovikmoor.du02";

  ScreensTest();

  // The play scene: app controller, canvas, background, picture, both video components and
  // overlays, the seek bar, the episode list and the controller's starter. Runs one frame, so
  // every component has started.
  void BuildPlayScene();

  // A scene object made by BuildPlayScene, by name; null when it made none.
  engine::SceneObject* Find(const std::string& name) override;
  bool Shown(const std::string& name) { return Obj(name).activeInHierarchy(); }

  void Tap(engine::Vector2 at) { Frame({Down(at), Up(at)}); }
  // A tap on the background, away from every other graphic.
  void TapBackground() { Tap(kBackgroundPoint); }
  // Frames of `dt` seconds for `seconds` of game time.
  void Wait(double seconds, double dt = 0.1);

  // A point of the background no other graphic covers (pixels).
  static constexpr engine::Vector2 kBackgroundPoint{200, 900};
  // Where the seek bar's track lies on the screen (pixels): x from its left to its right end.
  static constexpr float kSeekLeft = 460, kSeekRight = 1460, kSeekY = 100;

  UXUI::AdsControl* ads = nullptr;
  UXUI::VideoPlayerBackground* background = nullptr;
  UXUI::UIVideoComponent* video = nullptr;
  UXUI::UIVideoComponentFull* videoFull = nullptr;
  UXUI::BaseContentsUI* overlay = nullptr;
  UXUI::BaseContentsUIFull* overlayFull = nullptr;
  UXUI::UIVideoPlayerScroll* scroll = nullptr;
  engine::Slider* slider = nullptr;
  UXUI::ModifyScreenRate* list = nullptr;
  std::map<std::string, std::shared_ptr<engine::Sprite>> sprites;

 private:
  void PackageClips();
  std::shared_ptr<engine::Sprite> MakeSprite(const std::string& name);
  engine::SceneObject& Make(const std::string& name, engine::SceneObject* parent);
  engine::Text& MakeText(const std::string& name, engine::SceneObject& parent);
  void BuildPlayer(engine::SceneObject& canvas);
  void BuildOverlays(engine::SceneObject& canvas);
  void BuildSeekBar(engine::SceneObject& canvas);
  void BuildList(engine::SceneObject& canvas);
  void SetOverlayFields(UXUI::ContentsOverlay& target, const std::string& suffix);
  void SetVideoFields(UXUI::PlayerVideoComponent& target, const std::string& suffix);

  std::map<std::string, engine::Ref<engine::SceneObject>> _objects;
};

}  // namespace screens_test
