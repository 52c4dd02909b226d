/*
 * Runs the app's registered scenes on a headless screen and operates them as a user would, through
 * pointer frames. The constructor opens the preferences, packages clips and artwork into the
 * temporary folder and registers the scenes; a test then calls Load before it looks for objects.
 * Click finds a button by its handler, while PressPicture finds it by the pixels on the composed
 * frame; both end in one frame holding a press and a release. ChooseEntry and AnswerParentGate are
 * built on Click, and Drag spreads its movement over several frames.
 */
#include "support/app/SceneFixture.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/data/PlayerPrefs.h"
#include "engine/data/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRenderer.h"
#include "screens/ParentGate.h"
#include "screens/scenes/ListScroller.h"
#include "screens/scenes/SceneRegistry.h"
#include "support/app/DrawnPicture.h"
#include "support/media/TestClips.h"

namespace testing_support {

namespace {

using engine::SceneObject;
using engine::Vector2;

// The clip lasts frames / fps seconds: a logo's 12 frames at 30 fps make 0.4 s.
std::filesystem::path Clip(int frames, int fps = 30, int keyframeInterval = 10) {
  media_test::ClipSpec clipSpec;
  clipSpec.frames = frames;
  clipSpec.frameRate = fps;
  clipSpec.keyframeInterval = keyframeInterval;
  return media_test::SharedClip(clipSpec);
}

}  // namespace

// The base constructor has already made the temporary folder and set it as the resource root,
// which the steps here rely on.
SceneTest::SceneTest(int width, int height, Clips clips) : AppFixture(Screen{width, height}) {
  engine::PlayerPrefs::Open(temp / "data" / "prefs.json");
  PackageResources(clips);
  UXUI::RegisterScenes(runtime.Scenes());
}

// The clips under the catalogue's and the logos' names, and the build's artwork when there is.
void SceneTest::PackageResources(Clips clips) {
  if (clips == Clips::TenSeconds) {
    std::filesystem::path clip = Clip(kLongClipFrames, kLongClipFps, 5);
    // One file serves every catalogue number, so in this mode the clip's length does not tell
    // episodes apart.
    PackageCatalogue([&clip](int) { return clip; });
  } else {
    PackageCatalogue([](int number) { return Clip(ClipFrames(number)); });
  }
  PackageClip(Clip(kLogoFrames), "Logo/logo_1");
  PackageClip(Clip(kLogoFrames), "Logo/logo_2");
  std::filesystem::path art = engine::Resources::DefaultRoot() / "UI";
  std::error_code error;
  // The overload with an error code makes a missing artwork folder count as false instead of
  // throwing.
  if (std::filesystem::is_directory(art, error)) {
    // TempDir's remove_all deletes this link itself, not the artwork it points to.
    std::filesystem::create_directory_symlink(art, temp / "UI");
  }
}

void SceneTest::Load(const std::string& scene) {
  runtime.Scenes().LoadScene(scene);
  Frame();
  Frame();
}

namespace {

// Searches depth first, the object before its children, so of several objects with the same name
// in one tree the first in that order is returned.
SceneObject* FindIn(SceneObject& object, const std::string& name) {
  if (object.name() == name) {
    return &object;
  }
  for (const auto& child : object.children()) {
    if (SceneObject* found = FindIn(*child, name)) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace

SceneObject* SceneTest::Find(const std::string& name) {
  for (engine::Scene* scene : runtime.Scenes().LoadedScenes()) {
    for (SceneObject* root : scene->GetRootObjects()) {
      if (SceneObject* found = FindIn(*root, name)) {
        return found;
      }
    }
  }
  return nullptr;
}

std::string SceneTest::CardText(int number, const std::string& child) {
  engine::Transform* found = Obj("Entry_" + std::to_string(number)).transform().Find(child);
  auto* text = found ? found->GetComponent<engine::Text>() : nullptr;
  return text ? text->text() : "<no text>";
}

// Corners 0 and 2 are opposite: (100, 50) and (300, 130) give a rectangle 200 wide and 80 high at
// (100, 50). The cast is unchecked, so `object` must have a RectTransform.
engine::Rect SceneTest::ScreenRect(const SceneObject& object) {
  auto corners = static_cast<const engine::RectTransform&>(object.transform()).GetWorldCorners();
  return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

engine::Button* SceneTest::FindButton(const std::string& handler, const std::optional<std::string>& argument) {
  for (engine::Button* button : engine::FindObjectsOfType<engine::Button>()) {
    if (button->IsInteractable() && button->onClick.HasHandler(handler, argument)) {
      return button;
    }
  }
  return nullptr;
}

void SceneTest::AnswerParentGate() {
  auto* gate = engine::FindObjectOfType<UXUI::ParentGate>();
  ASSERT_NE(gate, nullptr);
  ASSERT_TRUE(gate->IsOpen());
  // Each digit is sent as the handler's argument, so 7 presses the key bound to OnGateKey with
  // "7".
  for (int digit : gate->asked()) {
    Click("ParentGate.OnGateKey", std::to_string(digit));
  }
}

void SceneTest::Click(const std::string& handler, const std::optional<std::string>& argument) {
  engine::Button* button = FindButton(handler, argument);
  ASSERT_NE(button, nullptr) << "no shown button bound to " << handler << "(" << argument.value_or("") << ")";
  engine::Rect rect = ScreenRect(button->sceneObject());
  Vector2 at = rect.center();
  SceneObject* hit = engine::EventSystem::Raycast(at);
  // A hit on a child, such as a label on the button, counts as the button. When an assertion
  // fails, Click returns before any input is fed.
  ASSERT_TRUE(hit && (hit == &button->sceneObject() || hit->transform().IsChildOf(button->transform())))
      << handler << " is covered at its centre by " << (hit ? hit->name() : std::string("nothing"));
  Frame({Down(at), Up(at)});
}

::testing::AssertionResult SceneTest::PressPicture(const std::string& art, std::optional<int> leftToRight) {
  std::vector<engine::Rect> shown;
  if (auto found = testing_support::DrawnPicture::Find(*graphics, art, shown); !found) {
    return found;
  }
  const size_t count = shown.size();
  // Without an index exactly one match is accepted, since several would be ambiguous. With three
  // matches, index 2 is accepted and 3 refused; a negative index turns into a huge size_t and is
  // refused too.
  if (leftToRight ? static_cast<size_t>(*leftToRight) >= count : count != 1) {
    return ::testing::AssertionFailure() << art << " shows " << count << " times on the screen; asked for "
                                         << (leftToRight ? "number " + std::to_string(*leftToRight) : "one");
  }
  Vector2 at = shown[leftToRight.value_or(0)].center();
  Frame({Down(at), Up(at)});
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SceneTest::PressBackArrow() {
  // The first look that shows is pressed, and PressPicture then insists that it shows only once.
  // An error from Find, such as a missing picture file, ends the search without trying the
  // remaining looks.
  for (const char* art : {"btn_back_1", "btn_back_2", "btn_back_3"}) {
    std::vector<engine::Rect> shown;
    if (auto found = testing_support::DrawnPicture::Find(*graphics, art, shown); !found) {
      return found;
    }
    if (!shown.empty()) {
      return PressPicture(art);
    }
  }
  return ::testing::AssertionFailure() << "no back arrow shows";
}

void SceneTest::Drag(Vector2 from, Vector2 to, float step) {
  Frame({Down(from)});
  Vector2 at = from;
  float length = std::hypot(to.x - from.x, to.y - from.y);
  // Rounding up keeps each move within `step`: 100 pixels at step 40 become 3 moves of about 33.
  // At least one move is made, so a drag of zero length doesn't divide by zero below.
  int moves = std::max(1, static_cast<int>(std::ceil(length / step)));
  for (int move = 1; move <= moves; ++move) {
    float part = static_cast<float>(move) / static_cast<float>(moves);
    at = {from.x + (to.x - from.x) * part, from.y + (to.y - from.y) * part};
    Frame({Move(at)});
  }
  Frame({Up(at)});
}

void SceneTest::ChooseEntry(int number) {
  SceneObject& card = Obj("Entry_" + std::to_string(number));
  auto* scroller = Obj("ListViewport").GetComponent<UXUI::ListScroller>();
  ASSERT_NE(scroller, nullptr);
  const float width = static_cast<float>(graphics->width());
  // The card's place is measured anew before each drag, and at most 8 drags are made. If the card
  // still isn't whole by then, the Click below is tried anyway and applies its own checks.
  for (int drag = 0; drag < 8; ++drag) {
    engine::Rect rect = ScreenRect(card);
    if (rect.xMin() >= 0 && rect.xMax() <= width) {
      break;
    }
    // From the middle of the row, a card under the finger: the drag never counts as its press.
    Vector2 from{width / 2, ScreenRect(Obj("ListViewport")).center().y};
    // A card left of the middle is pulled right and any other left. On a 1920 wide screen the
    // finger goes from 960 to 1760 or 160, so it stays on the screen.
    Drag(from, {from.x + (rect.center().x < width / 2 ? 800.0f : -800.0f), from.y});
    // The limit of 120 frames, 4 seconds of game time, keeps a row that never settles from hanging
    // the test.
    for (int frame = 0; frame < 120 && scroller->velocity() != 0; ++frame) {
      Frame();  // until the glide has come to rest
    }
  }
  Click("ModifyScreenRate.OnListClick", std::to_string(number));
}

void SceneTest::TapPicture() {
  // Left of the picture's middle, clear of the paused sign and of both layouts' bars.
  const Vector2 at{400, 600};
  SceneObject* hit = engine::EventSystem::Raycast(at);
  ASSERT_TRUE(hit && hit->name() == "Touch") << "the picture is covered by " << (hit ? hit->name() : "nothing");
  Tap(at);
}

void SceneTest::Wait(double seconds, double dt) {
  // Adding 0.5 rounds to the nearest count: 0.3 / 0.1 comes out just under 3 in floating point and
  // would otherwise be cut to 2 frames.
  int frames = static_cast<int>(seconds / dt + 0.5);
  for (int i = 0; i < frames; ++i) {
    Frame({}, dt);
  }
}

void SceneTest::Screenshot(const std::filesystem::path& file) {
  // Rendering first makes the file show the UI as it is now, not as it was last drawn.
  engine::UIRenderer::Render(*graphics);
  ASSERT_TRUE(graphics->SaveScreenshot(file)) << file;
}

}  // namespace testing_support
