// Automation scripts run in-process against a small scene of their own: a
// canvas with buttons bound by handler name (one button calls handlers of two objects), a
// tappable pad and a seek bar, on a headless screen with a manual clock of 30 frames per second.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/core/ScriptParser.h"
#include "app/core/ScriptRunner.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageDecoder.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UIRenderer.h"
#include "support/TempDir.h"

namespace runner_test {

namespace fs = std::filesystem;
using engine::Color;
using engine::SceneObject;
using engine::Vector2;

// The screens' stand-ins: handlers that record their calls.
class Overlay : public engine::Behaviour {
 public:
  // The calls in the order they came, each with an "overlay." prefix; tests compare the whole
  // list, so a missing, extra or swapped call fails them.
  std::vector<std::string> calls;
  void OnNextButton() {
    calls.push_back("overlay.next");
    engine::Log::Info("next pressed");
  }
  // Puts the argument into the record, so a test can tell which entry was clicked: entry 7 gives
  // "overlay.list 7".
  void OnListClick(const std::string& number) { calls.push_back("overlay.list " + number); }
  void onPlay(bool play) { calls.push_back(play ? "overlay.play" : "overlay.pause"); }
  // Bound to the buttons that a script must fail to click. An entry from here means that a click
  // got through to a hidden, locked, covered or off-screen button.
  void Unreachable() { calls.push_back("overlay.unreachable"); }
};

// The second receiver of clicks. It shares buttons with Overlay, which shows that one click runs
// the handlers of both objects.
class Video : public engine::Behaviour {
 public:
  std::vector<std::string> calls;
  // Both references are set at the end of the play and pause set-up in BuildScene; onPlay uses
  // them without a check, so they must be set before the first click.
  engine::Ref<SceneObject> playButton;
  engine::Ref<SceneObject> pauseButton;
  void OnForward() { calls.push_back("video.forward"); }
  // Shows the pause button while playing and the play button while paused, as the player does.
  void onPlay(bool play) {
    calls.push_back(play ? "video.play" : "video.pause");
    // The two buttons lie at the same place, so exactly one of them may be active; otherwise one
    // would cover the other.
    playButton->SetActive(!play);
    pauseButton->SetActive(play);
  }
};

// Components that only mark an object for `tap`: one switched off, one under another picture,
// one on a rectangle with no picture.
class Sleeper : public engine::Behaviour {};
class Underneath : public engine::Behaviour {};
class Ghost : public engine::Behaviour {};

// One pointer event as the pad saw it: its kind and its place in screen pixels, counted from the
// bottom left.
struct PointerCall {
  std::string kind;
  Vector2 position;
};

// Records presses, releases and wheel turns in one list, so their order can be checked. It takes
// no drags; SeekBar covers those.
class TapPad : public engine::Behaviour,
               public engine::IPointerDownHandler,
               public engine::IPointerUpHandler,
               public engine::IScrollHandler {
 public:
  std::vector<PointerCall> calls;
  std::vector<Vector2> scrolls;  // notches
  void OnPointerDown(engine::PointerEventData& data) override { calls.push_back({"down", data.position}); }
  void OnPointerUp(engine::PointerEventData& data) override { calls.push_back({"up", data.position}); }
  // A wheel turn goes into both lists: the first keeps its place and order, the second how far it
  // turned.
  void OnScroll(engine::PointerEventData& data) override {
    calls.push_back({"scroll", data.position});
    scrolls.push_back(data.scrollDelta);
  }
};

// Records where along its width each pointer event lands, as a fraction.
class SeekBar : public engine::Behaviour,
                public engine::IPointerDownHandler,
                public engine::IDragHandler,
                public engine::IPointerUpHandler {
 public:
  std::vector<std::pair<std::string, float>> calls;
  void OnPointerDown(engine::PointerEventData& data) override { Record("down", data); }
  void OnDrag(engine::PointerEventData& data) override { Record("drag", data); }
  void OnPointerUp(engine::PointerEventData& data) override { Record("up", data); }

 private:
  // Turns the screen point into the bar's local units, then into a share of its width counted from
  // the left edge. With the edge at -600 and a width of 1200, a local x of 480 gives (480 + 600) /
  // 1200 = 0.9. Points beyond the ends give values below 0 or above 1, which the drag test relies
  // on.
  void Record(const char* kind, const engine::PointerEventData& data) {
    auto& rect = static_cast<engine::RectTransform&>(transform());
    Vector2 local;
    // On failure this returns at once, so a point that cannot be converted leaves no entry.
    ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, data.position, local));
    calls.push_back({kind, (local.x - rect.rect().x) / rect.rect().width});
  }
};

// Logs "tick N" every half second of engine time, and records the frames of key changes.
class Clock : public engine::Behaviour {
 public:
  int ticks = 0;
  std::vector<std::string> keys;
  int heldFrames = 0;  // frames in which Escape was down

 protected:
  void Update() override {
    // The time is a sum of steps of 1/30 s, and fifteen of them may fall a hair short of 0.5; the
    // small margin keeps the tick from slipping one frame. The loop, in place of a plain test,
    // catches up when one step spans several ticks.
    while (engine::Time::time() + 1e-9 >= 0.5 * (ticks + 1)) {
      engine::Log::Info("tick " + std::to_string(++ticks));
    }
    // The down and up edges are recorded with the frame number, and the held frames are counted
    // apart, because a key held for several frames must still give one down edge.
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
      keys.push_back("down@" + std::to_string(engine::Time::frameCount()));
    }
    if (engine::Input::GetKeyUp(engine::KeyCode::Escape)) {
      keys.push_back("up@" + std::to_string(engine::Time::frameCount()));
    }
    heldFrames += engine::Input::GetKey(engine::KeyCode::Escape) ? 1 : 0;
  }
};

}  // namespace runner_test

namespace {

using namespace runner_test;
using engine::Button;
using engine::Color;
using engine::SceneObject;
using engine::Vector2;

// Engine time that passes in each step, in seconds; it agrees with the target of 30 frames per
// second set for the runtime below.
constexpr double kFrame = 1.0 / 30;

// The scene, its runtime and headless screen, and a runner for one script.
class ScriptWorld {
 public:
  ScriptWorld()
      : graphics(
            engine::Graphics::Create({.width = 1280, .height = 720, .backend = engine::GraphicsBackend::Headless})) {
    // The render step needs both the runtime and the screen. Members are built in the order they
    // are declared, so both exist by now, and the scene is added last.
    engine::UIRenderer::InstallRenderStep(runtime, *graphics);
    BuildScene();
  }

  // Runs `text` until the runtime quits (at most `wallSeconds` of real time); the exit code.
  int RunScript(const std::string& text, double wallSeconds = 30) {
    auto script = app::ScriptParser::Parse(text);
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. A script
    // that does not parse is reported here and replaced by an empty one.
    EXPECT_TRUE(script) << script.error();
    runner = std::make_unique<app::ScriptRunner>(script ? script.value() : app::Script{}, app::ScriptRunner::Options{});
    // The runner is a member, not a local, so tests can still ask it for its error and state after
    // the run.
    runner->InstallInputStep(runtime, graphics.get(), events);
    auto start = std::chrono::steady_clock::now();
    // Two clocks are at work: each step moves engine time by one frame however long it takes,
    // while real time only bounds a script that does not end.
    while (!runtime.quitRequested() &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < wallSeconds) {
      runtime.Step(kFrame);
    }
    // Without this check, a run cut off by the time limit could pass its exit code on as if the
    // script had ended.
    EXPECT_TRUE(runtime.quitRequested()) << "the script did not end";
    return runtime.exitCode();
  }

  // Makes an object with a rectangle but no picture. Position and size are in canvas units, and
  // the position counts from the middle of the parent: on this canvas {0, 0} is the middle of the
  // screen.
  SceneObject& Rect(const std::string& name, SceneObject& parent, Vector2 position, Vector2 size) {
    auto& object = SceneObject::Create(name);
    object.transform().SetParent(&parent.transform(), false);
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return object;
  }

  // The picture does more than show a colour: it is what the pointer can hit. The ghost, made with
  // Rect alone, shows the difference.
  SceneObject& Picture(const std::string& name, SceneObject& parent, Vector2 position, Vector2 size, Color color) {
    auto& object = Rect(name, parent, position, size);
    object.AddComponent<engine::Image>().SetColor(color);
    return object;
  }

  // Makes a green button of 200 x 100 units without handlers; the caller binds them. It needs the
  // canvas, so it may be called only after that is set.
  Button& MakeButton(const std::string& name, Vector2 position) {
    return Picture(name, *canvas, position, {200, 100}, Color(0, 1, 0, 1)).AddComponent<Button>();
  }

  // Canvas units (1920 x 1080, shown at 1280 x 720): the pad on the left, the buttons on the
  // right and in the middle, the seek bar at the bottom.
  void BuildScene() {
    // The canvas comes first because the helpers use it as the parent of what follows.
    canvas = &SceneObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    overlay = &SceneObject::Create("overlay").AddComponent<Overlay>();
    video = &SceneObject::Create("video").AddComponent<Video>();
    clock = &SceneObject::Create("clock").AddComponent<Clock>();
    // The pad's red and the bar's blue are read back from the PNG by the screenshot test, so a
    // change of colour here must be made there too.
    pad = &Picture("pad", *canvas, {-500, 200}, {600, 400}, Color(1, 0, 0, 1)).AddComponent<TapPad>();
    bar = &Picture("bar", *canvas, {0, -400}, {1200, 60}, Color(0, 0, 1, 1)).AddComponent<SeekBar>();

    Button& next = MakeButton("next", {500, 200});
    next.onClick.AddListener(*overlay, "Overlay.OnNextButton", [this] { overlay->OnNextButton(); });
    // The bound name has its namespace in front, so that "click Video.OnForward" has to match by
    // the end of the name.
    next.onClick.AddListener(*video, "runner_test.Video.OnForward", [this] { video->OnForward(); });
    // Two entries share a handler name and differ only in the argument. Entry 5 is made first, and
    // the click test counts on that: a click that gives no argument takes it.
    MakeButton("entry5", {300, -150}).onClick.AddListener(*overlay, "Overlay.OnListClick", "5", [this] {
      overlay->OnListClick("5");
    });
    MakeButton("entry7", {600, -150}).onClick.AddListener(*overlay, "Overlay.OnListClick", "7", [this] {
      overlay->OnListClick("7");
    });

    Button& play = MakeButton("play", {0, 0});
    // Scripts find buttons by these bound names, not by C++ class, so this one answers to
    // UIVideoComponent although the receiver is a Video.
    play.onClick.AddListener(*video, "UIVideoComponent.onPlay", "true", [this] { video->onPlay(true); });
    play.onClick.AddListener(*overlay, "BaseContentsUI.onPlay", "true", [this] { overlay->onPlay(true); });
    Button& pause = MakeButton("pause", {0, 0});
    pause.onClick.AddListener(*video, "UIVideoComponent.onPlay", "false", [this] { video->onPlay(false); });
    pause.onClick.AddListener(*overlay, "BaseContentsUI.onPlay", "false", [this] { overlay->onPlay(false); });
    // The scene starts paused: only the play button shows until its first click swaps the two.
    pause.sceneObject().SetActive(false);
    video->playButton = play.sceneObject();
    video->pauseButton = pause.sceneObject();

    // This button and the next three each stand for one reason why a click must be refused:
    // inactive, not interactable, covered and off the screen.
    Button& hidden = MakeButton("hiddenButton", {0, 250});
    hidden.onClick.AddListener(*overlay, "Overlay.OnHidden", [this] { overlay->Unreachable(); });
    hidden.sceneObject().SetActive(false);
    Button& locked = MakeButton("locked", {-300, -150});
    locked.onClick.AddListener(*overlay, "Overlay.OnLocked", [this] { overlay->Unreachable(); });
    locked.SetInteractable(false);
    Button& covered = MakeButton("covered", {-700, -150});
    covered.onClick.AddListener(*overlay, "Overlay.OnCovered", [this] { overlay->Unreachable(); });
    covered.sceneObject().AddComponent<Underneath>();
    // The cover is made after the button, at the same place and larger on all sides, so it lies on
    // top and takes the pointer.
    Picture("cover", *canvas, {-700, -150}, {300, 150}, Color(1, 1, 1, 1));
    // The canvas is shown at two thirds of its size, so x = 1500 from the middle becomes (960 +
    // 1500) x 2/3 = 1640 pixels, beyond the screen's 1280. The failure test expects that number in
    // its message.
    Button& offScreen = MakeButton("offScreen", {1500, 0});
    offScreen.onClick.AddListener(*overlay, "Overlay.OnOffScreen", [this] { overlay->Unreachable(); });
    // Switched off, so that it exists but does not count as an active component.
    SceneObject::Create("sleeper").AddComponent<Sleeper>().SetEnabled(false);
    Rect("ghost", *canvas, {700, 400}, {100, 100}).AddComponent<Ghost>();
  }

  // Screen pixels of a point of `object`'s rectangle, as fractions from its bottom left.
  static Vector2 PointOf(const SceneObject& object, Vector2 fraction) {
    // Corner 0 is the bottom left and corner 2 the top right; the fraction moves between them. The
    // pad's left edge is at about 106.7 pixels and its right edge at 506.7, so FX 0.25 gives about
    // 206.7.
    auto corners = static_cast<const engine::RectTransform&>(object.transform()).GetWorldCorners();
    return {corners[0].x + (corners[2].x - corners[0].x) * fraction.x,
            corners[0].y + (corners[2].y - corners[0].y) * fraction.y};
  }

  // Declared before the runtime, so it is there before the runtime starts and goes after it has
  // ended, and catches the log lines of both.
  engine::LogCapture log;
  engine::Runtime runtime{engine::Runtime::Options{.manualClock = true, .targetFps = 30}};
  std::unique_ptr<engine::Graphics> graphics;
  engine::EventSystem events;
  std::unique_ptr<app::ScriptRunner> runner;
  // This and the pointers below are filled in by BuildScene and are null until then.
  SceneObject* canvas = nullptr;
  Overlay* overlay = nullptr;
  Video* video = nullptr;
  Clock* clock = nullptr;
  TapPad* pad = nullptr;
  SeekBar* bar = nullptr;
};

// Each test of this fixture gets a new world, so calls, frame counts and log lines start from
// nothing.
class Scripts : public ::testing::Test, public ScriptWorld {};

using Calls = std::vector<std::string>;

TEST_F(Scripts, ClickFindsTheButtonByHandlerNameAndRunsAllItsHandlers) {
  EXPECT_EQ(RunScript("click Overlay.OnNextButton\n"
                      "click Video.OnForward\n"                   // the same button, by its second handler
                      "click runner_test.Overlay.OnNextButton\n"  // the full dotted name
                      "click Overlay.OnListClick(7)\n"
                      "click Overlay.OnListClick\n"  // any argument: the first such button
                      "click UIVideoComponent.onPlay\n"
                      "click UIVideoComponent.onPlay(false)\n"
                      "quit\n"),
            0);
  // The last two entries depend on each other: the first onPlay click finds the play button, whose
  // handler hides it and shows the pause button, and only then can onPlay(false) find an active
  // button.
  EXPECT_EQ(overlay->calls, (Calls{"overlay.next", "overlay.next", "overlay.next", "overlay.list 7", "overlay.list 5",
                                   "overlay.play", "overlay.pause"}));
  EXPECT_EQ(video->calls, (Calls{"video.forward", "video.forward", "video.forward", "video.play", "video.pause"}));
  EXPECT_TRUE(log.Contains("script: quit at line 8"));
}

TEST_F(Scripts, ClickTakesFramesLikeAPerson) {
  // Down in frame 1, up (and the click) in frame 2, the next command in frame 3.
  EXPECT_EQ(RunScript("click Overlay.OnNextButton\nclick Overlay.OnNextButton\nquit"), 0);
  EXPECT_EQ(overlay->calls.size(), 2u);
  // Each click takes two frames, so two clicks fill frames 1 to 4 and quit runs in the fifth.
  EXPECT_EQ(runtime.time().frameCount, 5u);
}

TEST_F(Scripts, TapPressDragAndReleaseGoThroughThePointer) {
  EXPECT_EQ(RunScript("tap TapPad\n"
                      "tap runner_test.TapPad 0.25 0.75\n"
                      "press SeekBar 0.5\n"
                      "drag SeekBar 0.9\n"
                      "drag SeekBar 1.5\n"
                      "release SeekBar 0.2\n"
                      "quit"),
            0);
  Vector2 centre = PointOf(pad->sceneObject(), {0.5f, 0.5f});
  Vector2 corner = PointOf(pad->sceneObject(), {0.25f, 0.75f});
  // Two taps give a down and an up each; entries 0 and 2 are the presses, the first at the default
  // point in the centre.
  ASSERT_EQ(pad->calls.size(), 4u);
  EXPECT_EQ(pad->calls[0].kind, "down");
  EXPECT_EQ(pad->calls[0].position, centre);
  EXPECT_EQ(pad->calls[1].kind, "up");
  EXPECT_EQ(pad->calls[2].position, corner);
  EXPECT_LT(corner.x, centre.x) << "FX counts from the left";
  EXPECT_GT(corner.y, centre.y) << "FY counts from the bottom";

  // A release away from the last point moves there first, as a finger does.
  ASSERT_EQ(bar->calls.size(), 5u);
  // The release at 0.2 gives two events, a drag to the new point and then the up. The drag to 1.5
  // lies past the bar's end and still reaches the bar, because the press began on it.
  const std::pair<const char*, float> expected[] = {
      {"down", 0.5f}, {"drag", 0.9f}, {"drag", 1.5f}, {"drag", 0.2f}, {"up", 0.2f}};
  for (size_t i = 0; i < bar->calls.size(); ++i) {
    EXPECT_EQ(bar->calls[i].first, expected[i].first) << i;
    EXPECT_NEAR(bar->calls[i].second, expected[i].second, 1e-3) << i;
  }
}

TEST_F(Scripts, WheelScrollsAtTheComponentsCentreInOneFrame) {
  EXPECT_EQ(RunScript("wheel TapPad 0 -1\nwheel TapPad 0.5 0.25\nquit"), 0);
  ASSERT_EQ(pad->calls.size(), 2u);
  EXPECT_EQ(pad->calls[0].kind, "scroll");
  EXPECT_EQ(pad->calls[0].position, PointOf(pad->sceneObject(), {0.5f, 0.5f}));
  // Both axes and fractions of a notch must arrive unchanged, with the sign kept.
  EXPECT_EQ(pad->scrolls, (std::vector<Vector2>{{0, -1}, {0.5f, 0.25f}}));
  EXPECT_EQ(runtime.time().frameCount, 3u) << "one frame each, quit in the third";
}

TEST_F(Scripts, AClickArgumentTakesAFieldOfTheLineTheLastWaitforMatched) {
  // "tick 5" comes after "tick 4": %1 is its field after "tick", the entry of that number.
  EXPECT_EQ(RunScript("waitfor \"tick 4\"\nwaitfor tick\nclick Overlay.OnListClick(%1)\nquit"), 0);
  EXPECT_EQ(overlay->calls, (Calls{"overlay.list 5"}));
}

TEST_F(Scripts, KeyIsPressedInOneFrameAndReleasedInTheNextOrHeldForItsSeconds) {
  // At 30 fps: 0.2 s held is 6 frames of the key down and one down edge.
  EXPECT_EQ(RunScript("frames 2\nkey escape\nkey escape 0.2\nquit"), 0);
  // The first two frames are the wait. The plain key goes down in frame 3 and up in 4; the held
  // one goes down in 5, stays down for 0.2 x 30 = 6 frames, through 10, and comes up in 11.
  EXPECT_EQ(clock->keys, (Calls{"down@3", "up@4", "down@5", "up@11"}));
  EXPECT_EQ(clock->heldFrames, 7) << "frames 3 and 5..10";
}

TEST_F(Scripts, HoldPressesTheButtonForItsSecondsAndTapScreenPressesAnywhere) {
  EXPECT_EQ(RunScript("hold Overlay.OnNextButton 0.5\ntap Screen 0.5 0.5\nquit"), 0);
  // The release over the button clicked it; the screen's centre is the play button's, pressed
  // without aiming.
  EXPECT_EQ(overlay->calls, (Calls{"overlay.next", "overlay.play"}));
  // 0.5 s are 15 frames, so a press in frame 1 is released in frame 16; the tap takes two more and
  // quit the 19th.
  EXPECT_EQ(runtime.time().frameCount, 19u) << "down in frame 1, up in 16 (0.5 s on), the tap in 17 and 18, quit";
}

TEST_F(Scripts, WaitAndFramesCountEngineTime) {
  EXPECT_EQ(RunScript("wait 1\nframes 3\nquit"), 0);
  EXPECT_EQ(runtime.time().frameCount, 34u) << "30 frames of 1/30 s, then 3 frames; quit in the next";
}

TEST_F(Scripts, WaitForTakesEachLineOnceInOrder) {
  // Ticks come at 0.5, 1.0, 1.5 s. The second waitfor must not take "tick 1" or "tick 2" again.
  EXPECT_EQ(RunScript("waitfor \"tick 2\"\nwaitfor tick\nquit"), 0);
  // The first waitfor passes over "tick 1" and takes "tick 2"; the second therefore takes "tick
  // 3", written at 1.5 s, and quit runs one frame later.
  EXPECT_EQ(clock->ticks, 3);
  EXPECT_NEAR(runtime.time().time, 1.5 + kFrame, 1e-6);
}

// Running out of commands ends the run with code 0, as quit does, and leaves the runner finished
// but not failed.
TEST_F(Scripts, AScriptThatEndsWithoutQuitEndsAHeadlessRun) {
  EXPECT_EQ(RunScript("frames 1"), 0);
  EXPECT_TRUE(log.Contains("script: finished"));
  EXPECT_TRUE(runner->finished());
  EXPECT_FALSE(runner->failed());
}

TEST_F(Scripts, ScreenshotWritesTheComposedCanvas) {
  testing_support::TempDir dir;
  // The test does not make the "shots" folder, so the screenshot command has to create it.
  std::string file = (dir / "shots" / "scene.png").string();
  EXPECT_EQ(RunScript("frames 1\nscreenshot \"" + file + "\"\nquit"), 0);
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto image = engine::ImageDecoder::Decode(bytes);
  ASSERT_TRUE(image) << image.error();
  ASSERT_EQ(image.value().width, 1280);
  ASSERT_EQ(image.value().height, 720);
  // Reads the colour at a screen point. Screen y counts up from the bottom while image rows count
  // down from the top, so y = 700 is row 719 - 700 = 19. Each pixel takes four bytes, of which
  // alpha is left out.
  auto pixel = [&](Vector2 screen) {
    int x = int(screen.x);
    int row = 720 - 1 - int(screen.y);  // the PNG's row 0 is the top
    const uint8_t* p = &image.value().rgba[(size_t(row) * 1280 + size_t(x)) * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(PointOf(pad->sceneObject(), {0.5f, 0.5f})), (std::vector<int>{255, 0, 0})) << "the red pad";
  EXPECT_EQ(pixel(PointOf(bar->sceneObject(), {0.5f, 0.5f})), (std::vector<int>{0, 0, 255})) << "the blue bar";
  EXPECT_EQ(pixel({640, 700}), (std::vector<int>{0, 0, 0})) << "the clear colour where nothing is drawn";
  EXPECT_TRUE(log.Contains("script: screenshot " + file));
}

// A full disk, as a file-size limit of this process: the PNG cannot be written whole.
TEST_F(Scripts, AScreenshotThatCannotBeWrittenWholeFailsAndKeepsTheOldFile) {
  testing_support::TempDir dir;
  const fs::path file = dir / "scene.png";
  std::ofstream(file) << "the old picture";
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with an error instead, which is what the runner has to handle.
  auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  // Only the soft limit is lowered; the hard one stays as it was, so the process may raise the
  // soft limit again afterwards.
  limit.rlim_cur = 1000;  // bytes; the composed 1280 x 720 canvas takes more
  setrlimit(RLIMIT_FSIZE, &limit);
  // The result is kept and checked only after the limit and the handler are restored, so that
  // nothing else is written under the small limit.
  int code = RunScript("frames 1\nscreenshot \"" + file.string() + "\"\nquit");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);
  EXPECT_EQ(code, 2);
  // Only the start of the message is fixed; the reason after the colon is left open.
  EXPECT_TRUE(log.ContainsPart("script line 2: screenshot: " + file.string() + " could not be written: "));
  std::ifstream in(file);
  // The old content must survive whole, so a failed write may not have touched the file under its
  // final name.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "the old picture");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST(ScriptFailures, EachNamesItsLineAndEndsTheRunWithCode2) {
  testing_support::TempDir dir;
  // A plain file used as a folder in the path below, which makes the write fail with "Not a
  // directory".
  std::ofstream(dir / "file") << "a file, not a folder";
  std::string shot = (dir / "a.png").string();
  std::string unwritable = (dir / "file" / "x.png").string();
  const std::pair<std::string, std::string> cases[] = {
      {"# a comment\n\nframes 1\ntap Missing", "script line 4: no active component of type Missing"},
      {"tap Sleeper", "script line 1: no active component of type Sleeper (1 inactive, the first on 'sleeper')"},
      {"tap Clock", "script line 1: runner_test.Clock on 'clock' has no rectangle (its object has no RectTransform)"},
      {"tap Overlay",
       "script line 1: runner_test.Overlay on 'overlay' has no rectangle (its object has no RectTransform)"},
      {"tap Underneath 0.5 0.5",
       "script line 1: runner_test.Underneath on 'covered' at (173, 260) is covered by 'cover'"},
      {"tap Ghost", "script line 1: nothing takes the pointer at runner_test.Ghost on 'ghost' at (1107, 627)"},
      {"press SeekBar 1", ""},  // the bar's right end is still the bar: no failure
      {"click Overlay.OnListClick(9)", "script line 1: no button is bound to Overlay.OnListClick(9)"},
      {"waitfor \"tick 1\"\nclick Overlay.OnListClick(%1)",
       "script line 2: click: %1 names no field of the last waitfor's line (0 fields)"},
      {"click Overlay.OnHidden", "script line 1: the button bound to Overlay.OnHidden ('hiddenButton') is not active"},
      {"click Overlay.OnLocked", "script line 1: the button bound to Overlay.OnLocked ('locked') is not interactable"},
      {"click Overlay.OnCovered",
       "script line 1: the button bound to Overlay.OnCovered ('covered') is covered at (173, 260) by 'cover'"},
      {"click Overlay.OnOffScreen",
       "script line 1: the button bound to Overlay.OnOffScreen ('offScreen'): the point (1640, 360) is off the screen "
       "(1280 x 720)"},
      {"waitfor \"never written\" 0.2",
       "script line 1: waitfor: no log line containing \"never written\" within 0.2 seconds"},
      {"screenshot " + shot + "\nwaitfor a.png 0.2",
       "script line 2: waitfor: no log line containing \"a.png\" within 0.2 seconds"},
      {"screenshot " + unwritable, "script line 1: screenshot: " + unwritable +
                                       " could not be written: cannot make a temporary file beside it: Not a directory"},
      {"screenshot /dev/full",
       "script line 1: screenshot: /dev/full could not be written: it is a character device, not a regular file"},
      {"screenshot " + dir.path().string(), "script line 1: screenshot: " + dir.path().string() +
                                                " could not be written: it is a folder, not a regular file"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    ScriptWorld world;  // each case on a fresh scene and runtime
    // A script that must fail gets one more line with a click that would work, so a runner that
    // went on after the failure would leave an entry in the overlay's calls.
    int code = world.RunScript(text + (error.empty() ? "\nquit" : "\nclick Overlay.OnNextButton"));
    EXPECT_EQ(code, error.empty() ? 0 : 2);
    EXPECT_EQ(world.runner->error(), error);
    if (!error.empty()) {
      // The same text must also reach the log as an error, since that is where someone running a
      // script will see it.
      EXPECT_TRUE(world.log.Contains(engine::LogLevel::Error, error));
      EXPECT_TRUE(world.overlay->calls.empty()) << "nothing after the failed line runs";
    }
  }
}

}  // namespace
