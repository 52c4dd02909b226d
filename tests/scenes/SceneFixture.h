#pragma once
// The scenes' end-to-end fixture: the app's scenes as the app registers them, on a manual-clock
// runtime with a headless screen, the platform's fakes, and a temporary resource folder holding
// tiny generated clips under the names the catalogue and the logo scenes use (clip n of the
// catalogue is 10 + n frames long, so a test can tell which one plays) and the built artwork when
// the build has rendered it (else the scenes draw placeholders). The pointer is fed through the
// real EventSystem, one frame at a time: a button is pressed where it is drawn.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/FakeAppDeviceId.h"
#include "engine/platform/FakeAppQuitter.h"
#include "engine/platform/FakeDeviceIdentity.h"
#include "engine/platform/FakeInstalledApps.h"
#include "engine/platform/FakeLocaleInfo.h"
#include "engine/platform/FakeUrlOpener.h"
#include "engine/platform/Platform.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "support/TempDir.h"

namespace scenes_test {

class SceneTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 30;  // seconds
  static constexpr int kLogoFrames = 12;      // each logo clip, at 30 fps

  // A screen of `width` x `height` pixels.
  explicit SceneTest(int width = 1920, int height = 1080);
  ~SceneTest() override;

  // Frames of catalogue clip `number`.
  static int ClipFrames(int number) { return 10 + number; }

  // Loads `scene` and runs the frame that builds it and the next, so everything has started.
  void Load(const std::string& scene);
  // One frame of `dt` seconds with the given pointer input.
  void Frame(std::initializer_list<engine::PointerEvent> pointer = {}, double dt = kFrame);
  // Frames until `done` holds, pausing briefly for the decoder threads; false after `limit`.
  bool RunUntil(const std::function<bool()>& done, double dt = kFrame,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

  // The first object called `name` in the loaded scenes, shown or not.
  engine::SceneObject* Find(const std::string& name);
  // The same, a failure when there is none.
  engine::SceneObject& Obj(const std::string& name);
  bool Shown(const std::string& name) {
    engine::SceneObject* object = Find(name);
    return object && object->activeInHierarchy();
  }
  std::string TextOf(const std::string& name);
  // The rectangle of `object` on the screen, in pixels (origin bottom left).
  static engine::Rect ScreenRect(const engine::SceneObject& object);

  // Presses and releases the pointer on the centre of the shown, interactable button bound to
  // `handler` (with `argument`, or any); checks first that the pointer reaches it there.
  void Click(const std::string& handler, const std::optional<std::string>& argument = std::nullopt);
  // `key` pressed in one frame and released in the next.
  void Key(engine::KeyCode key);
  // The back key (Escape) pressed in one frame and released in the next.
  void BackKey() { Key(engine::KeyCode::Escape); }
  // A press at `from`, moves of `step` pixels per frame until `to`, a release there.
  void Drag(engine::Vector2 from, engine::Vector2 to, float step = 40);

  // The resource path of the clip the controller was given last ("" for none).
  std::string PlayingClip() const;
  // Frames (advancing no time) until the video manager plays.
  bool WaitUntilPlaying();

  // Composes the UI and writes it as a PNG.
  void Screenshot(const std::filesystem::path& file);

  testing_support::TempDir temp;  // the resources; outlives the runtime's players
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
  std::unique_ptr<engine::Graphics> graphics;
  engine::EventSystem events;

 private:
  void PackageResources();
  engine::Button* FindButton(const std::string& handler, const std::optional<std::string>& argument);

  bool _fed = false;
};

}  // namespace scenes_test
