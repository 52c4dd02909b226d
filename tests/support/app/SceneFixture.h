#pragma once
// The fixture of every test of the screens and scenes: the app's scenes as the app registers
// them (the production builders, nothing wired here), on the app fixture with a headless screen
// and the stored preferences in its temporary folder, whose resource folder holds tiny generated
// clips under the names the catalogue and the logo scenes use and the built artwork when the
// build has rendered it (else the scenes draw placeholders). Catalogue clips are short (clip n is
// 10 + n frames at 30 fps, so a test can tell which one plays) or, for tests that watch the
// controls' timers, ten seconds each (50 frames at 5 fps), so no episode ends meanwhile. The
// pointer is fed through the real EventSystem, one frame at a time: a button is pressed where it
// is drawn.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "support/app/AppFixture.h"

namespace testing_support {

class SceneTest : public AppFixture {
 protected:
  static constexpr int kLogoFrames = 12;  // each logo clip, at 30 fps
  // Every catalogue clip with Clips::TenSeconds.
  static constexpr int kLongClipFrames = 50;
  static constexpr int kLongClipFps = 5;

  enum class Clips { Short, TenSeconds };

  // A screen of `width` x `height` pixels.
  explicit SceneTest(int width = 1920, int height = 1080, Clips clips = Clips::Short);

  // Frames of catalogue clip `number` with Clips::Short.
  static int ClipFrames(int number) { return 10 + number; }

  // Loads `scene` and runs the frame that builds it and the next, so everything has started.
  void Load(const std::string& scene);

  // The first object called `name` in the loaded scenes, shown or not.
  engine::SceneObject* Find(const std::string& name) override;
  bool Shown(const std::string& name) {
    engine::SceneObject* object = Find(name);
    return object && object->activeInHierarchy();
  }
  // The text of child `child` ("title_2", "text_vod") of the list's card `number`.
  std::string CardText(int number, const std::string& child);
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
  // Presses the player's back arrow where the frame shows it, drawn in the episode's look (one
  // of three pictures); fails when none shows.
  [[nodiscard]] ::testing::AssertionResult PressBackArrow();
  // Scrolls the row of cards with drags until card `number` shows whole, then presses it.
  void ChooseEntry(int number);
  // A press and a release at `at` (screen pixels) in one frame.
  void Tap(engine::Vector2 at) { Frame({Down(at), Up(at)}); }
  // A tap on the play scene's picture where only its touch surface takes it (checked first).
  void TapPicture();
  // Frames of `dt` seconds for `seconds` of game time.
  void Wait(double seconds, double dt = 0.1);
  // The first component of type T in the loaded scenes, shown or not; a test fails (by the
  // exception) when the scene has none.
  template <class T>
  static T& The() {
    if (T* found = engine::FindObjectOfType<T>(true)) {
      return *found;
    }
    throw std::logic_error(std::string("the loaded scenes have no ") + typeid(T).name());
  }
  // Taps the grown-ups' gate's keys that show the digits it asks, where they are drawn.
  void AnswerParentGate();
  // A press at `from`, moves of `step` pixels per frame until `to`, a release there.
  void Drag(engine::Vector2 from, engine::Vector2 to, float step = 40);

  // Composes the UI and writes it as a PNG.
  void Screenshot(const std::filesystem::path& file);

 private:
  void PackageResources(Clips clips);
  engine::Button* FindButton(const std::string& handler, const std::optional<std::string>& argument);
};

}  // namespace testing_support
