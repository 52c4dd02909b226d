// Pointer events: hit testing, bubbling, press capture, drags, buttons and sliders, driven
// through Input and the runtime's input step as the window's pump would.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Slider.h"

using namespace engine;
using ui_test::Layout;
using ui_test::UiWorld;

namespace {

// Where the recorders write. They are created through AddComponent and are handed no reference to
// the fixture, so they reach its list through this pointer; it is null outside a test of the
// fixture.
std::vector<std::string>* journal = nullptr;

// Entries read "panel.down": the name of the component that got the call, not of the object that
// was hit, which is how bubbling shows.
void Note(const Component& who, const char* what) {
  if (journal) {
    journal->push_back(who.name() + "." + what);
  }
}

class PressRecorder : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
 public:
  void OnPointerDown(PointerEventData& e) override {
    Note(*this, "down");
    // Kept so that a test can check that the pressed object is already set when the handler runs.
    pressed = e.pointerPress;
  }
  void OnPointerUp(PointerEventData&) override { Note(*this, "up"); }
  void OnPointerClick(PointerEventData&) override { Note(*this, "click"); }
  SceneObject* pressed = nullptr;
};

class DragRecorder : public Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  void OnBeginDrag(PointerEventData&) override { Note(*this, "begin"); }
  void OnDrag(PointerEventData& e) override {
    Note(*this, "drag");
    lastDelta = e.delta;
  }
  void OnEndDrag(PointerEventData&) override { Note(*this, "end"); }
  Vector2 lastDelta;
};

using Calls = std::vector<std::string>;

class Events : public ::testing::Test {
 protected:
  // The destructor's body runs before the members are destroyed, so handlers called while the
  // world is torn down find a null journal and note nothing.
  Events() { journal = &calls; }
  ~Events() override { journal = nullptr; }
  // Empties the list as it returns it, so each check sees just the calls since the one before.
  Calls Take() { return std::exchange(calls, {}); }

  Calls calls;
  UiWorld world{1920, 1080};
  // Made from `world`, so it has to be declared after it: members are initialised in the order of
  // their declaration.
  SceneObject& canvas = world.MakeCanvas();
};

// Two overlapping squares: "low" drawn first, "high" (a later sibling) over its right half.
TEST_F(Events, RaycastFindsTheTopmostTargetAndSkipsWhatIsOff) {
  auto& low = world.MakeImage("low", canvas, {.size = {200, 200}});
  auto& high = world.MakeImage("high", canvas, {.size = {200, 200}, .position = {100, 0}});
  auto& over = world.MakeCanvas("over", 5);
  auto& top = world.MakeImage("top", over, {.size = {50, 50}, .position = {150, 0}});
  // The canvas centre is (960, 540). So low spans x 860 to 1060, high 960 to 1160 and top 1085 to
  // 1135, which puts 1010 on both squares and 1150 on high alone.
  const Vector2 overlap{1010, 540}, highOnly{1150, 540}, topSpot{1110, 540}, nothing{100, 100};

  EXPECT_EQ(EventSystem::Raycast(overlap), &high.sceneObject());
  EXPECT_EQ(EventSystem::Raycast(nothing), nullptr);
  EXPECT_EQ(EventSystem::Raycast(topSpot), &top.sceneObject()) << "higher sortingOrder is on top";
  over.GetComponent<Canvas>()->SetSortingOrder(-1);
  EXPECT_EQ(EventSystem::Raycast(topSpot), &high.sceneObject()) << "lower sortingOrder is below";

  high.SetRaycastTarget(false);
  EXPECT_EQ(EventSystem::Raycast(overlap), &low.sceneObject());
  high.SetRaycastTarget(true);
  high.SetEnabled(false);
  EXPECT_EQ(EventSystem::Raycast(overlap), &low.sceneObject());
  // Low ends at x = 1060, so nothing is left under this point once high is disabled.
  EXPECT_EQ(EventSystem::Raycast(highOnly), nullptr);
  high.SetEnabled(true);
  high.sceneObject().SetActive(false);
  EXPECT_EQ(EventSystem::Raycast(overlap), &low.sceneObject());

  // A rotated rectangle is hit by its turned shape, not its bounding box.
  auto& bar = world.MakeImage("bar", canvas, {.size = {400, 20}, .position = {-500, 0}});
  // Centred at (460, 540), the turned bar spans x 450 to 470 and y 340 to 740. The first point is
  // on it only because of the turn; the second would be hit only without it.
  bar.rectTransform().SetLocalEulerAngles({0, 0, 90});
  EXPECT_EQ(EventSystem::Raycast({460, 720}), &bar.sceneObject());
  EXPECT_EQ(EventSystem::Raycast({600, 540}), nullptr);
}

TEST(EventsLetterboxed, BarsBelongToNoCanvas) {
  UiWorld square(1000, 1000);
  auto& boxed = square.MakeCanvas("boxed");
  // The image is 2000 units taller than its canvas and so reaches over the bars. A miss there
  // comes from the bar, not from the image ending.
  square.MakeImage("everything", boxed, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 2000}});
  EXPECT_NE(EventSystem::Raycast({500, 500}), nullptr);
  EXPECT_EQ(EventSystem::Raycast({500, 100}), nullptr) << "below the letterboxed canvas";
}

// The icon is what the pointer hits, but it has no handler at first, so its parent gets the calls.
// Once the icon has one, the panel gets none.
TEST_F(Events, EventsBubbleToTheNearestObjectWithAHandler) {
  auto& panel = world.MakeImage("panel", canvas, {.size = {600, 600}});
  panel.sceneObject().AddComponent<PressRecorder>();
  auto& icon = world.MakeImage("icon", panel.sceneObject(), {.size = {100, 100}});
  world.Tap("icon");
  EXPECT_EQ(Take(), (Calls{"panel.down", "panel.up", "panel.click"}));

  icon.sceneObject().AddComponent<PressRecorder>();
  world.Tap("icon");
  EXPECT_EQ(Take(), (Calls{"icon.down", "icon.up", "icon.click"})) << "the object itself comes first";
}

TEST_F(Events, ThePressedObjectKeepsThePointerUntilRelease) {
  auto& a = world.MakeImage("a", canvas, {.size = {100, 100}, .position = {-200, 0}});
  auto& recorderA = a.sceneObject().AddComponent<PressRecorder>();
  world.MakeImage("b", canvas, {.size = {100, 100}, .position = {200, 0}}).sceneObject().AddComponent<PressRecorder>();
  // b is 200 to the right of the centre: 960 + 200 = 1160.
  Vector2 onA = UiWorld::CentreOf(a.sceneObject()), onB{1160, 540};

  world.Frame({UiWorld::Down(onA)});
  EXPECT_EQ(world.events.pressedObject(), &a.sceneObject());
  EXPECT_EQ(recorderA.pressed, &a.sceneObject());
  world.Frame({UiWorld::Move(onB), UiWorld::Up(onB)});
  EXPECT_EQ(Take(), (Calls{"a.down", "a.up"})) << "released over b: a gets the release, nobody a click";
  EXPECT_EQ(world.events.pressedObject(), nullptr);

  // Leaving and coming back before the release still clicks.
  world.Frame({UiWorld::Down(onA), UiWorld::Move(onB), UiWorld::Move(onA), UiWorld::Up(onA)});
  EXPECT_EQ(Take(), (Calls{"a.down", "a.up", "a.click"}));

  // Switched off while held: the release reaches nobody, and nothing breaks.
  world.Frame({UiWorld::Down(onA)});
  a.sceneObject().SetActive(false);
  world.Frame({UiWorld::Up(onA)});
  EXPECT_EQ(Take(), (Calls{"a.down"}));
}

TEST_F(Events, DragsBeginPastTheThresholdAndFollowThePointerAnywhere) {
  auto& a = world.MakeImage("a", canvas, {.size = {100, 100}});
  auto& drag = a.sceneObject().AddComponent<DragRecorder>();
  // Both events go in one frame. The pointer moves 5 pixels, and no begin or drag may be sent yet.
  world.Frame({UiWorld::Down({960, 540}), UiWorld::Move({965, 540})});
  EXPECT_TRUE(Take().empty()) << "5 pixels is below the 10-pixel threshold";
  // 990 is 30 pixels from the press, so this move sends begin and its own drag. The second move
  // sends the second drag.
  world.Frame({UiWorld::Move({990, 540}), UiWorld::Move({1300, 900})});
  EXPECT_EQ(Take(), (Calls{"a.begin", "a.drag", "a.drag"}));
  // The delta runs from the previous move, not from the press: 1300 - 990 = 310 and 900 - 540 =
  // 360.
  EXPECT_EQ(drag.lastDelta, Vector2(310, 360));
  world.Frame({UiWorld::Up({1300, 900})});
  EXPECT_EQ(Take(), (Calls{"a.end"}));
}

TEST_F(Events, ADragOfAParentTakesThePointerFromAButtonInsideIt) {
  auto& list = world.MakeImage("list", canvas, {.size = {800, 300}});
  // The list handles drags and the button does not, so a press goes to the button while a drag
  // bubbles past it to the list.
  list.sceneObject().AddComponent<DragRecorder>();
  auto& button = world.MakeImage("entry", list.sceneObject(), {.size = {200, 200}}).sceneObject().AddComponent<Button>();
  int clicks = 0;
  button.onClick.AddListener([&] { ++clicks; });

  world.Frame({UiWorld::Down({960, 540})});
  EXPECT_TRUE(button.isPressed());
  // The release is back on the button, where a plain press would click. It also moves the pointer
  // from 930 to 960, which gives the second drag before the end.
  world.Frame({UiWorld::Move({930, 540}), UiWorld::Up({960, 540})});
  EXPECT_EQ(clicks, 0) << "a drag is not a tap";
  EXPECT_FALSE(button.isPressed());
  EXPECT_EQ(Take(), (Calls{"list.begin", "list.drag", "list.drag", "list.end"}));

  world.Tap("entry");
  EXPECT_EQ(clicks, 1);
}

TEST_F(Events, AButtonCallsHandlersOfTwoObjectsInOrder) {
  auto& button = world.MakeImage("next", canvas, {.size = {120, 80}}).sceneObject().AddComponent<Button>();
  auto& overlay = SceneObject::Create("overlay");
  auto& video = SceneObject::Create("video");
  Calls order;
  button.onClick.AddListener(overlay, [&] { order.push_back("overlay"); });
  ListenerToken videoToken = button.onClick.AddListener(video, [&] { order.push_back("video"); });
  // Placed between other listeners, so that "plain" is reached only if the exception is caught for
  // each handler on its own.
  button.onClick.AddListener([&] { throw std::runtime_error("broken handler"); });
  button.onClick.AddListener([&] { order.push_back("plain"); });

  LogCapture log;
  world.Tap("next");
  EXPECT_EQ(order, (Calls{"overlay", "video", "plain"}));
  EXPECT_TRUE(log.ContainsPart("broken handler")) << "a throwing handler is logged and the rest run";

  order.clear();
  EXPECT_TRUE(button.onClick.RemoveListener(videoToken));
  // A token works once; a second removal finds nothing and returns false.
  EXPECT_FALSE(button.onClick.RemoveListener(videoToken));
  SceneObject::Destroy(overlay);
  // A step of no time between the destroy and the tap, so the runtime has handled the removal
  // before the button calls its listeners.
  world.runtime.Step(0);
  world.Tap("next");
  EXPECT_EQ(order, (Calls{"plain"})) << "removed by token, and gone with its owner";
}

TEST_F(Events, ANonInteractableButtonDoesNothingAndStillCatchesThePointer) {
  auto& backdrop = world.MakeImage("backdrop", canvas, {.size = {600, 600}});
  // The recorder sits on the parent and would note any event that bubbles past the button. The
  // journal is read at the end, so it covers the taps both before and after the button is
  // disabled.
  backdrop.sceneObject().AddComponent<PressRecorder>();
  auto& image = world.MakeImage("play", backdrop.sceneObject(), {.size = {100, 100}}, Color(1, 0.5f, 0, 1));
  auto& button = image.sceneObject().AddComponent<Button>();
  int clicks = 0;
  button.onClick.AddListener([&] { ++clicks; });

  world.Frame({UiWorld::Down({960, 540})});
  EXPECT_EQ(image.tint(), button.colors().pressedColor) << "pressed look while held";
  world.Frame({UiWorld::Up({960, 540})});
  EXPECT_EQ(image.tint(), button.colors().normalColor);
  EXPECT_EQ(clicks, 1);

  button.SetInteractable(false);
  EXPECT_EQ(image.tint(), button.colors().disabledColor);
  world.Tap("play");
  // Still the one click from before the button was disabled.
  EXPECT_EQ(clicks, 0 + 1);
  EXPECT_EQ(image.tint(), button.colors().disabledColor);
  EXPECT_TRUE(Take().empty()) << "the button catches the pointer whether or not it is interactable";
}

// A seek bar: 0..100 over a 1000-unit track at the canvas centre, with fill and handle areas.
class SeekBar : public Events {
 protected:
  SeekBar() {
    auto& track = world.MakeImage("seek", canvas, {.size = {1000, 40}});
    slider = &track.sceneObject().AddComponent<Slider>();
    auto& fillArea = world.MakeRect("fillArea", track.sceneObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    // Zero size, so the fill's extent comes from its anchors alone, and those the slider moves
    // with its value.
    auto& fill = world.MakeImage("fill", fillArea, {.size = {0, 0}});
    auto& handleArea = world.MakeRect("handleArea", track.sceneObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    auto& handle = world.MakeImage("handle", handleArea, {.size = {20, 0}});
    slider->SetMaxValue(100);
    slider->SetFillRect(&fill.rectTransform());
    slider->SetHandleRect(&handle.rectTransform());
    // Added after the range is set, so `fired` holds only what the tests themselves cause.
    slider->onValueChanged.AddListener([this](float v) { fired.push_back(v); });
  }
  // The track is 1000 wide around x = 960 and so starts at 460: At(0.25) is x = 710. Fractions
  // above 1 lie past its right end, which the tests use on purpose.
  Vector2 At(float fraction) const { return {460 + 1000 * fraction, 540}; }

  Slider* slider = nullptr;
  std::vector<float> fired;
};

TEST_F(SeekBar, PressAndDragSetTheValueAndFireOncePerChange) {
  world.Frame({UiWorld::Down(At(0.25f))});
  EXPECT_FLOAT_EQ(slider->value(), 25);
  // Three moves in one frame are handled one by one, giving 26, 50 and then 100, with 150 clamped
  // to the maximum.
  world.Frame({UiWorld::Move(At(0.26f)), UiWorld::Move(At(0.5f)), UiWorld::Move(At(1.5f))});
  EXPECT_FLOAT_EQ(slider->value(), 100) << "past the end stays at the end";
  world.Frame({UiWorld::Move(At(1.7f)), UiWorld::Up(At(1.7f))});
  EXPECT_EQ(fired, (std::vector<float>{25, 26, 50, 100})) << "the move that changed nothing fired nothing";

  auto* fill = slider->fillRect();
  // At the maximum the normalised value is 1, and it becomes the x of the fill's far anchor and of
  // the handle's anchor below.
  EXPECT_EQ(fill->anchorMax(), Vector2(1, 1));
  auto* handle = slider->handleRect();
  EXPECT_EQ(handle->anchorMin(), Vector2(1, 0));
}

TEST_F(SeekBar, WholeNumbersFireOnlyWhenTheNumberChanges) {
  slider->SetMaxValue(10);
  slider->SetWholeNumbers(true);
  // On a range of 0 to 10 these are 3.1, 3.3, 3.4 and 3.6. They round to the nearest number, so
  // the value changes twice: to 3, then to 4.
  world.Frame({UiWorld::Down(At(0.31f)), UiWorld::Move(At(0.33f)), UiWorld::Move(At(0.34f)), UiWorld::Move(At(0.36f))});
  EXPECT_EQ(fired, (std::vector<float>{3, 4}));
}

TEST_F(SeekBar, ValuesSetByCodeNeverFire) {
  slider->SetValue(40);
  slider->SetValueWithoutNotify(60);
  slider->SetNormalizedValue(0.75f);
  EXPECT_FLOAT_EQ(slider->value(), 75);
  EXPECT_EQ(slider->fillRect()->anchorMax(), Vector2(0.75f, 1)) << "the fill follows code too";
  // The value was 75 and is pulled down to the new maximum of 50.
  slider->SetMaxValue(50);
  EXPECT_FLOAT_EQ(slider->value(), 50) << "a narrower range clamps silently";

  LogCapture log;
  // Set twice to show that the warning is logged once and not on every call. Clamping alone would
  // not stop a NaN, as it compares false with both ends.
  slider->SetValue(std::nanf(""));
  slider->SetValue(std::nanf(""));
  EXPECT_FLOAT_EQ(slider->value(), 50);
  EXPECT_EQ(log.Count(LogLevel::Warning, "Slider seek: ignored a value that is not a number"), 1u);
  EXPECT_TRUE(fired.empty());

  slider->SetInteractable(false);
  world.Frame({UiWorld::Down(At(0.1f)), UiWorld::Up(At(0.1f))});
  EXPECT_TRUE(fired.empty()) << "not interactable";
}

}  // namespace

namespace {

// A copy's references to its own children must point into the copy. If they still named the
// original's rects, setting the copy's value would move the original's fill.
TEST_F(SeekBar, AnInstantiatedCopyDrivesItsOwnFillHandleAndTint) {
  auto& copyObject = SceneObject::Instantiate(slider->sceneObject(), &canvas.transform());
  auto* copy = copyObject.GetComponent<Slider>();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->fillRect(), nullptr);
  EXPECT_TRUE(copy->fillRect()->IsChildOf(copyObject.transform()));
  EXPECT_TRUE(copy->handleRect()->IsChildOf(copyObject.transform()));
  EXPECT_EQ(copy->targetGraphic(), copyObject.GetComponent<Graphic>());

  copy->SetValue(80);
  // 80 on the copied range of 0 to 100 is 0.8.
  EXPECT_EQ(copy->fillRect()->anchorMax(), Vector2(0.8f, 1));
  // The original was never set, so its fill stays at 0.
  EXPECT_EQ(slider->fillRect()->anchorMax(), Vector2(0, 1)) << "the original is untouched";
  copy->SetInteractable(false);
  // Disabling the copy tints its own graphic, and the original's keeps plain white.
  EXPECT_EQ(slider->targetGraphic()->tint(), Color::White());
}

}  // namespace
