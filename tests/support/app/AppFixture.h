#pragma once
// What every test of the app's screens and scenes starts from: the platform's fakes (URL opener,
// quit, installed apps, locale, device identities), the app's configuration with its servers
// pointed where nobody listens and ads off, a manual-clock runtime whose input step runs a real
// EventSystem fed one frame at a time (as the window's pump feeds it), the video core's loaders
// and templates, a temporary resource folder for the clips a test packages, and, when asked for,
// a headless screen. A derived fixture builds its scene and says where its objects are found.
//
// Main thread only, like the runtime it drives.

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
#include "engine/render/Graphics.h"
#include "engine/ui/EventSystem.h"
#include "support/TempDir.h"

namespace testing_support {

class AppFixture : public ::testing::Test {
 public:
  struct Screen {
    int width;   // pixels
    int height;  // pixels
  };

 protected:
  static constexpr double kFrame = 1.0 / 30;  // seconds

  // With a headless screen of `screen`, or with no screen at all.
  explicit AppFixture(std::optional<Screen> screen = std::nullopt);
  ~AppFixture() override;

  // Copies `clip` into the resource folder as the video resource `resource` (its path without
  // the ".mp4"), making the folders it names.
  void PackageClip(const std::filesystem::path& clip, const std::string& resource);
  // Packages every item of the episode catalogue under its name, item `number` as `clipOf(number)`.
  void PackageCatalogue(const std::function<std::filesystem::path(int number)>& clipOf);

  // One frame of `dt` seconds with the given pointer input.
  void Frame(std::initializer_list<engine::PointerEvent> pointer = {}, double dt = kFrame);
  // `key` pressed in one frame and released in the next.
  void Key(engine::KeyCode key);
  // `key` down for `frames` frames, then up in the next: a person's press, several frames long.
  void HoldKey(engine::KeyCode key, int frames = 6);
  // The back key (Escape) pressed in one frame and released in the next.
  void BackKey() { Key(engine::KeyCode::Escape); }
  // Frames until `done` holds, waiting briefly for the decoder threads between them (woken at
  // once by anything they post); false after `limit` of wall time.
  bool RunUntil(const std::function<bool()>& done, double dt = kFrame,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

  // The object called `name` where the fixture keeps its scene; null when there is none.
  virtual engine::SceneObject* Find(const std::string& name) = 0;
  // The same, a failure when there is none.
  engine::SceneObject& Obj(const std::string& name);
  // The text of the Text on `name`; "<no text>" when it has none.
  std::string TextOf(const std::string& name);

  // The resource path of the clip the controller was given last ("" for none).
  std::string PlayingClip() const;
  // Frames (advancing no time) until the video manager plays the clip handed to it last.
  bool WaitUntilPlaying();

  static engine::PointerEvent Down(engine::Vector2 p) { return {engine::PointerEvent::Kind::Down, p}; }
  static engine::PointerEvent Up(engine::Vector2 p) { return {engine::PointerEvent::Kind::Up, p}; }
  static engine::PointerEvent Move(engine::Vector2 p) { return {engine::PointerEvent::Kind::Move, p}; }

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
  std::unique_ptr<engine::Graphics> graphics;  // null without a screen
  engine::EventSystem events;

 private:
  bool _fed = false;  // this frame's input was set by the test, not left to the input step
};

}  // namespace testing_support
