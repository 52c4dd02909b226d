// The event pump: SDL events pushed into SDL's real queue come out as engine::Input state —
// keys (Escape and the back key are one), the mouse and the first finger as the one pointer,
// positions in drawable pixels from the bottom left — and quit requests reach the runtime.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <tuple>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/render/Graphics.h"
#include "engine/render/SdlInputMapper.h"

using namespace engine;

namespace {

// Each test builds SDL events by hand, queues them through the Push helpers, lets one pump or
// runtime step drain the queue, then checks the static Input state or the runtime. The fixture
// owns a manually clocked runtime and a headless Graphics, and empties the queue before each test
// body. One pump is one input frame, so events pushed together are judged together, and a further
// pump ends the "down" state. The last test bypasses queue and Graphics and feeds the mapper
// directly, because it needs a window and a drawable of different sizes.
constexpr int kWidth = 200;
constexpr int kHeight = 100;

// SDL_PushEvent returns 1 only when the event was queued; 0 means an event filter dropped it and a
// negative value is an error. A failed ASSERT in a helper like this returns from the helper alone,
// so the calling test still runs on.
void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Positions are window units from the top left, as SDL reports them. `which` names the mouse:
// SDL_TOUCH_MOUSEID marks an event SDL made up from a touch, and the default 0 stands for a real
// mouse.
void PushButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event event{};
  event.type = type;
  event.button.which = which;
  event.button.button = button;
  event.button.x = x;
  event.button.y = y;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushMotion(int x, int y, Uint32 which = 0) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.which = which;
  event.motion.x = x;
  event.motion.y = y;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Finger positions are fractions of the window, 0 to 1 from the top left, not pixels: x 0.25 on
// the 200 wide window is pixel 50.
void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event event{};
  event.type = type;
  event.tfinger.fingerId = finger;
  event.tfinger.x = x;
  event.tfinger.y = y;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushWheel(float x, float y, int mouseX, int mouseY, Uint32 direction = SDL_MOUSEWHEEL_NORMAL, Uint32 which = 0) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.which = which;
  event.wheel.preciseX = x;
  event.wheel.preciseY = y;
  // The cast cuts toward zero, so a touchpad's 0.25 becomes 0 here and only preciseX still carries
  // the movement.
  event.wheel.x = static_cast<Sint32>(x);
  event.wheel.y = static_cast<Sint32>(y);
  event.wheel.direction = direction;
  event.wheel.mouseX = mouseX;
  event.wheel.mouseY = mouseY;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushType(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

enum Kind { Down, Up, Move };
using Change = std::tuple<Kind, float, float>;  // kind, x, y (printable by the test framework)

// Reduces this frame's pointer events to comparable tuples, in order of arrival. Whatever is
// neither Down nor Up counts as Move, a Scroll included, so the wheel test reads the events
// itself.
std::vector<Change> Pointer() {
  std::vector<Change> changes;
  for (const PointerEvent& event : Input::pointerEvents()) {
    Kind kind = event.kind == PointerEvent::Kind::Down ? Down : event.kind == PointerEvent::Kind::Up ? Up : Move;
    changes.emplace_back(kind, event.position.x, event.position.y);
  }
  return changes;
}

class GraphicsEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics = Graphics::Create({.width = kWidth, .height = kHeight, .backend = GraphicsBackend::Headless});
    // Must follow Create: anything queued by then would otherwise reach the first pump and mix
    // with the events a test pushes.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // Members are destroyed in reverse order of declaration, so this one has to stay above
  // `graphics`.
  Runtime runtime{Runtime::Options{.manualClock = true}};
  std::unique_ptr<Graphics> graphics;  // destroyed before the runtime
};

TEST_F(GraphicsEventsTest, KeysMapToEngineKeysAndBackIsEscape) {
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    KeyCode key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KeyCode::Escape},
      {SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, KeyCode::Escape},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, KeyCode::Space},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, KeyCode::Return},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, KeyCode::LeftArrow},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, KeyCode::RightArrow},
      {SDL_SCANCODE_UP, SDLK_UP, KeyCode::UpArrow},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, KeyCode::DownArrow},
      {SDL_SCANCODE_F, SDLK_f, KeyCode::F},
      {SDL_SCANCODE_L, SDLK_l, KeyCode::L},
      {SDL_SCANCODE_Q, SDLK_q, KeyCode::Q},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    PushKey(SDL_KEYDOWN, c.scancode, c.sym);
    graphics->PumpEvents();
    EXPECT_TRUE(Input::GetKeyDown(c.key));
    EXPECT_TRUE(Input::GetKey(c.key));
    graphics->PumpEvents();  // a new frame: still held, no longer "down"
    EXPECT_FALSE(Input::GetKeyDown(c.key));
    EXPECT_TRUE(Input::GetKey(c.key));
    PushKey(SDL_KEYUP, c.scancode, c.sym);
    graphics->PumpEvents();
    EXPECT_TRUE(Input::GetKeyUp(c.key));
    EXPECT_FALSE(Input::GetKey(c.key));
  }

  // The back key releases what Escape pressed: one key.
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  PushKey(SDL_KEYUP, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK);
  // Press and release arrive in one pump, so both edges are reported for the frame although the
  // key ends up not held.
  graphics->PumpEvents();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));

  PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);  // not an engine key
  graphics->PumpEvents();
  // All keys used above were released again, so a held key here could only come from the unmapped
  // A.
  for (int key = 1; key < static_cast<int>(KeyCode::Count); ++key) {
    EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(key)));
  }
}

TEST_F(GraphicsEventsTest, MouseIsThePointerWithYFromTheBottom) {
  PushMotion(20, 30);
  PushButton(SDL_MOUSEBUTTONDOWN, 20, 0);
  PushButton(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_RIGHT);  // only the left button points
  graphics->PumpEvents();
  // y is flipped as height - 1 - y: 30 becomes 100 - 1 - 30 = 69, and the top row 0 becomes 99.
  EXPECT_EQ(Pointer(), (std::vector<Change>{{Move, 20, 69}, {Down, 20, 99}}));
  EXPECT_TRUE(Input::GetMouseButtonDown());
  EXPECT_TRUE(Input::GetMouseButton());

  PushMotion(250, 120);  // dragged out of the window: the nearest edge pixel
  PushButton(SDL_MOUSEBUTTONUP, 199, 99);
  graphics->PumpEvents();
  // 250 is held to 199 and 120 to 99 before the flip, which turns 99 into 0.
  EXPECT_EQ(Pointer(), (std::vector<Change>{{Move, 199, 0}, {Up, 199, 0}}));
  EXPECT_TRUE(Input::GetMouseButtonUp());
  EXPECT_FALSE(Input::GetMouseButton());
  EXPECT_EQ(Input::mousePosition(), Vector2(199, 0));
}

TEST_F(GraphicsEventsTest, WheelAndTouchpadScrollsArriveAtThePointerInTheFingersDirection) {
  PushWheel(0, -1, 20, 30);                                // a notch down
  PushWheel(0.25f, 0, 20, 30);                             // a touchpad, a little to the right
  PushWheel(0, 2, 20, 30, SDL_MOUSEWHEEL_FLIPPED);         // "natural" scrolling: the other way
  PushWheel(0, -1, 20, 30, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID);  // a touch's echo: not a wheel
  graphics->PumpEvents();
  std::vector<std::tuple<float, float, float, float>> scrolls;  // x, y, notches x, notches y
  for (const PointerEvent& event : Input::pointerEvents()) {
    if (event.kind == PointerEvent::Kind::Scroll) {
      scrolls.emplace_back(event.position.x, event.position.y, event.scroll.x, event.scroll.y);
    }
  }
  // The flipped wheel's 2 comes out as -2, and the 0.25 survives because the precise values are
  // used. The echo adds no fourth entry.
  EXPECT_EQ(scrolls, (std::vector<std::tuple<float, float, float, float>>{
                         {20, 69, 0, -1}, {20, 69, 0.25f, 0}, {20, 69, 0, -2}}));
  EXPECT_FALSE(Input::GetMouseButton()) << "a scroll is no press";
}

TEST_F(GraphicsEventsTest, FirstFingerIsThePointerAndItsMouseEchoIsIgnored) {
  PushFinger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);
  PushButton(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);  // SDL's echo of the touch
  PushMotion(50, 50, SDL_TOUCH_MOUSEID);
  PushFinger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);  // a second finger does not take the pointer
  PushFinger(SDL_FINGERMOTION, 7, 0.5f, 0.0f);
  PushFinger(SDL_FINGERUP, 8, 0.9f, 0.9f);
  PushFinger(SDL_FINGERUP, 7, 0.5f, 0.0f);
  PushButton(SDL_MOUSEBUTTONUP, 100, 0, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  graphics->PumpEvents();
  // Finger 7 lands at 0.25 * 200 = 50 and 99 - 0.5 * 100 = 49, then moves to 100, 99. Had the echo
  // or finger 8 counted, there would be more than these three changes.
  EXPECT_EQ(Pointer(), (std::vector<Change>{{Down, 50, 49}, {Move, 100, 99}, {Up, 100, 99}}));
  EXPECT_TRUE(Input::GetMouseButtonDown());
  EXPECT_TRUE(Input::GetMouseButtonUp());

  PushFinger(SDL_FINGERDOWN, 8, 1.0f, 1.0f);  // after the first finger lifted, another may point
  graphics->PumpEvents();
  // A fraction of 1.0 gives 200 and 100, one past the last pixel, so it is held to 199 and 99
  // before the flip.
  EXPECT_EQ(Pointer(), (std::vector<Change>{{Down, 199, 0}}));
}

TEST_F(GraphicsEventsTest, QuitAndWindowCloseAskTheRuntimeToQuit) {
  // A pump with nothing queued comes first, to show that the request stems from the event and not
  // from the setup.
  graphics->PumpEvents();
  EXPECT_FALSE(runtime.quitRequested());
  PushType(SDL_QUIT);
  graphics->PumpEvents();
  EXPECT_TRUE(runtime.quitRequested());
  EXPECT_EQ(runtime.exitCode(), 0);
}

TEST_F(GraphicsEventsTest, InstalledStepsPumpEachFrameAndStopWithTheGraphics) {
  InstallGraphics(runtime, *graphics);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE);
  // No direct PumpEvents call here: the step installed by InstallGraphics does the pumping.
  runtime.Step(1.0 / 60);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  runtime.Step(1.0 / 60);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));

  graphics.reset();  // the last graphics: SDL's event queue shuts down with it
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), 0u);
  runtime.Step(1.0 / 60);  // no graphics: nothing pumped, nothing crashes
  // Held keys live in Input, not in Graphics, so Space stays held while no pump brings its
  // release.
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  graphics = Graphics::Create({.width = 8, .height = 8, .backend = GraphicsBackend::Headless});
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), static_cast<Uint32>(SDL_INIT_EVENTS));  // and starts again
}

TEST_F(GraphicsEventsTest, HeadlessWaitEndsAtTheDeadlineOrOnARuntimePost) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now();
  graphics->WaitUntil(start + std::chrono::milliseconds(30));
  // Only the lower bound is checked, since the scheduler may wake the thread late.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));

  // Posted before the wait begins, so the wait has to notice work already pending and not just a
  // post made while it sleeps. The 5 second limit leaves slow machines room yet stays well below
  // the 10 second deadline.
  runtime.Events().Post([] {});
  start = Clock::now();
  graphics->WaitUntil(start + std::chrono::seconds(10));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  runtime.RunFrame();
}

TEST(SdlInputMapperTest, HiDpiWindowUnitsBecomeDrawablePixels) {
  // Input is static and outlives each test, so it is cleared before and after.
  Input::Reset();
  SdlInputMapper mapper;
  SdlInputMapper::Geometry twice{.windowWidth = 100, .windowHeight = 50, .drawableWidth = 200, .drawableHeight = 100};
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = 25;
  event.button.y = 10;
  EXPECT_TRUE(mapper.Feed(event, twice));
  // Scaling comes before the flip: 10 * 2 = 20, then 100 - 1 - 20 = 79. Flipping in window units
  // first would give (50 - 1 - 10) * 2 = 78.
  EXPECT_EQ(Input::mousePosition(), Vector2(50, 79));

  event = {};
  event.type = SDL_FINGERMOTION;  // no finger down: not the pointer
  // Feed returns true for an event type it handles even when that event changes nothing; false, as
  // for the user event below, means the type is not input.
  EXPECT_TRUE(mapper.Feed(event, twice));
  event.type = SDL_FINGERDOWN;
  event.tfinger.x = 0.5f;
  event.tfinger.y = 0.25f;
  EXPECT_TRUE(mapper.Feed(event, twice));
  // Fractions apply to the drawable size directly, with no window scale: 0.5 * 200 = 100 and 99 -
  // 0.25 * 100 = 74.
  EXPECT_EQ(Input::mousePosition(), Vector2(100, 74));

  event = {};
  event.type = SDL_USEREVENT;
  EXPECT_FALSE(mapper.Feed(event, twice));
  Input::Reset();
}

}  // namespace
