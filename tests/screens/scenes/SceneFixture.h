#pragma once
// The scenes' end-to-end fixture: the app's scenes as the app registers them, on the app fixture
// with a headless screen and the stored preferences in its temporary folder, whose resource
// folder holds tiny generated clips under the names the catalogue and the logo scenes use (clip
// n of the catalogue is 10 + n frames long, so a test can tell which one plays) and the built
// artwork when the build has rendered it (else the scenes draw placeholders). The pointer is fed
// through the real EventSystem, one frame at a time: a button is pressed where it is drawn.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "support/app/AppFixture.h"

namespace scenes_test {

class SceneTest : public testing_support::AppFixture {
 protected:
  static constexpr int kLogoFrames = 12;  // each logo clip, at 30 fps

  // A screen of `width` x `height` pixels.
  explicit SceneTest(int width = 1920, int height = 1080);

  // Frames of catalogue clip `number`.
  static int ClipFrames(int number) { return 10 + number; }

  // Loads `scene` and runs the frame that builds it and the next, so everything has started.
  void Load(const std::string& scene);

  // The first object called `name` in the loaded scenes, shown or not.
  engine::SceneObject* Find(const std::string& name) override;
  bool Shown(const std::string& name) {
    engine::SceneObject* object = Find(name);
    return object && object->activeInHierarchy();
  }
  // The rectangle of `object` on the screen, in pixels (origin bottom left).
  static engine::Rect ScreenRect(const engine::SceneObject& object);

  // Presses and releases the pointer on the centre of the shown, interactable button bound to
  // `handler` (with `argument`, or any); checks first that the pointer reaches it there.
  void Click(const std::string& handler, const std::optional<std::string>& argument = std::nullopt);
  // Presses and releases the pointer on the centre of picture `art` ("btn_yes", a name of the
  // built artwork) where the composed frame shows it: the only place it shows, or the
  // `leftToRight`-th (from 0) of several. Fails when the picture does not show as asked; the
  // caller asserts what the press did, so a button drawn with one picture and bound to another
  // button's handler fails.
  [[nodiscard]] ::testing::AssertionResult PressPicture(const std::string& art,
                                                        std::optional<int> leftToRight = std::nullopt);
  // Taps the grown-ups' gate's keys that show the digits it asks, where they are drawn.
  void AnswerParentGate();
  // A press at `from`, moves of `step` pixels per frame until `to`, a release there.
  void Drag(engine::Vector2 from, engine::Vector2 to, float step = 40);

  // Composes the UI and writes it as a PNG.
  void Screenshot(const std::filesystem::path& file);

 private:
  void PackageResources();
  engine::Button* FindButton(const std::string& handler, const std::optional<std::string>& argument);
};

}  // namespace scenes_test
