#pragma once
// The screens' test fixture: a manual-clock runtime with the platform's fakes (URL opener, quit,
// installed apps, device identity), the real app controller, the real video core playing tiny
// generated clips packaged as the fifteen catalogue items, an EventSystem fed one frame at a
// time, and a small play scene built the way the scene builder builds it: objects first, fields
// set, every Awake after the build.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/FakeAppDeviceId.h"
#include "engine/platform/FakeAppQuitter.h"
#include "engine/platform/FakeDeviceIdentity.h"
#include "engine/platform/FakeInstalledApps.h"
#include "engine/platform/FakeLocaleInfo.h"
#include "engine/platform/FakeUrlOpener.h"
#include "engine/platform/Platform.h"
#include "engine/render/Sprite.h"
#include "engine/ui/EventSystem.h"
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
#include "support/TempDir.h"

namespace screens_test {

class ScreensTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 30;  // seconds
  // Every packaged clip: 10 s at 5 fps, long enough that no episode ends while a test watches
  // the controls' timer.
  static constexpr int kClipFrames = 50;
  static constexpr int kClipFps = 5;
  static constexpr const char* kSibling = "com.Tovikmoor.du02";

  ScreensTest();
  ~ScreensTest() override;

  // The play scene: app controller, canvas, background, picture, both video components and
  // overlays, the seek bar, the episode list and the controller's starter. Runs one frame, so
  // every component has started.
  void BuildPlayScene();

  // A scene object made by BuildPlayScene, by name.
  engine::SceneObject& Obj(const std::string& name);
  bool Shown(const std::string& name) { return Obj(name).activeInHierarchy(); }
  std::string TextOf(const std::string& name);

  // One frame of `dt` seconds with the given pointer input.
  void Frame(std::initializer_list<engine::PointerEvent> pointer = {}, double dt = kFrame);
  void Tap(engine::Vector2 at) { Frame({Down(at), Up(at)}); }
  // A tap on the background, away from every other graphic.
  void TapBackground() { Tap(kBackgroundPoint); }
  // The back key pressed in one frame and released in the next.
  void BackKey();
  // Frames of `dt` seconds for `seconds` of game time.
  void Wait(double seconds, double dt = 0.1);
  // Frames until `done` holds, waiting briefly for the decoder threads between them; false
  // after `limit` of wall time.
  bool RunUntil(const std::function<bool()>& done, double dt = kFrame,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

  // The resource path of the clip the controller plays now ("" for none).
  std::string PlayingClip() const;
  // Waits until the player has prepared the clip handed to it last.
  bool WaitUntilPlaying();

  static engine::PointerEvent Down(engine::Vector2 p) { return {engine::PointerEvent::Kind::Down, p}; }
  static engine::PointerEvent Up(engine::Vector2 p) { return {engine::PointerEvent::Kind::Up, p}; }
  static engine::PointerEvent Move(engine::Vector2 p) { return {engine::PointerEvent::Kind::Move, p}; }

  // Where the seek bar's track lies on the screen (pixels): x from its left to its right end.
  static constexpr engine::Vector2 kBackgroundPoint{200, 900};
  static constexpr float kSeekLeft = 460, kSeekRight = 1460, kSeekY = 100;

  testing_support::TempDir temp;  // the packaged clips; outlives the runtime's players
  engine::LogCapture log;
  engine::FakeUrlOpener opener;
  engine::FakeAppQuitter quitter;
  engine::FakeInstalledApps apps;
  engine::FakeLocaleInfo locale{"DE"};
  engine::FakeAppDeviceId appDeviceId{"0123456789abcdef"};
  engine::FakeDeviceIdentity deviceIdentity{"00112233445566778899aabbccddeeff"};
  engine::Platform::Override fakes{{.quitter = &quitter,
                                    .urlOpener = &opener,
                                    .deviceIdentity = &deviceIdentity,
                                    .localeInfo = &locale,
                                    .appDeviceId = &appDeviceId,
                                    .installedApps = &apps}};
  engine::Runtime runtime{engine::Runtime::Options{.manualClock = true}};
  engine::EventSystem events;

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
  bool _fed = false;
};

}  // namespace screens_test
