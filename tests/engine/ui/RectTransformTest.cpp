// RectTransform layout and the canvas scaler: anchors, pivots, offsets, scale and rotation, on
// three window sizes (the 1000 x 1000 one letterboxed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

using namespace engine;
using ui_test::Layout;
using ui_test::UiWorld;

namespace {

// One screen size with the scale factor and canvas area the scaler must produce for it. The
// expected values follow the tighter axis: the scale is the smaller of width / 1920 and height /
// 1080.
struct Window {
  int width, height;
  float scale;      // expected scale factor
  Rect canvasArea;  // expected letterboxed canvas, screen pixels
};

// The last row has bars above and below. Its scale is min(1000 / 1920, 1000 / 1080) = 0.5208, so
// the canvas is 1080 * 0.5208 = 562.5 pixels high and starts at (1000 - 562.5) / 2 = 218.75.
const Window kWindows[] = {
    {1920, 1080, 1.0f, Rect(0, 0, 1920, 1080)},
    {1280, 720, 2.0f / 3.0f, Rect(0, 0, 1280, 720)},
    {1000, 1000, 1000.0f / 1920.0f, Rect(0, 218.75f, 1000, 562.5f)},
};

// One layout, run on each window. The corners are in canvas units, so a single set of numbers
// serves all three scales.
struct LayoutCase {
  const char* name;
  Layout parent;           // a panel under the canvas
  Vector3 parentScale;
  float parentDegrees;
  Layout rect;             // the rectangle under test, under the panel
  Vector3 scale;
  float degrees;
  // Two zero vectors mean "leave the layout as `rect` gives it", so a case that wants zero offsets
  // has to get them from its anchors and size.
  Vector2 offsetMin, offsetMax;  // applied after `rect` when not both zero
  // Expected world corners (bottom left, top left, top right, bottom right) in canvas units
  // from the canvas centre; the screen point is centre + scaleFactor * this.
  std::array<Vector2, 4> corners;
};

// The fields run anchor min, anchor max, pivot, size, position. Full-stretch anchors with zero
// size make the panel equal to the canvas, so a child is laid out against x -960..960 and y
// -540..540.
const Layout kFullPanel{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};

// Corners keep their names when turned, so a rotated "bottom left" need not be lowest. In the last
// case the child's bottom left is (100, 100) in the panel: halving gives (50, 50), and a quarter
// turn, (x, y) to (-y, x), gives (-50, 50). Its top left goes (100, 200), (50, 100), (-100, 50).
const LayoutCase kCases[] = {
    {"centred fixed size", kFullPanel, {1, 1, 1}, 0, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}},
     {1, 1, 1}, 0, {}, {}, {{{-100, -50}, {-100, 50}, {100, 50}, {100, -50}}}},
    {"bottom-left anchor and pivot", kFullPanel, {1, 1, 1}, 0, {{0, 0}, {0, 0}, {0, 0}, {300, 150}, {10, 20}},
     {1, 1, 1}, 0, {}, {}, {{{-950, -520}, {-950, -370}, {-650, -370}, {-650, -520}}}},
    {"top-right anchor and pivot", kFullPanel, {1, 1, 1}, 0, {{1, 1}, {1, 1}, {1, 1}, {100, 50}, {-20, -30}},
     {1, 1, 1}, 0, {}, {}, {{{840, 460}, {840, 510}, {940, 510}, {940, 460}}}},
    {"stretched with offsets (the windowed picture)", kFullPanel, {1, 1, 1}, 0, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
     {1, 1, 1}, 0, {84.55f, 69.2f}, {-84.55f, -9.6f},
     {{{-875.45f, -470.8f}, {-875.45f, 530.4f}, {875.45f, 530.4f}, {875.45f, -470.8f}}}},
    {"top bar stretched horizontally", kFullPanel, {1, 1, 1}, 0, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 120}, {0, 0}},
     {1, 1, 1}, 0, {}, {}, {{{-960, 420}, {-960, 540}, {960, 540}, {960, 420}}}},
    {"scaled about its pivot", kFullPanel, {1, 1, 1}, 0, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0, 0}},
     {2, 0.5f, 1}, 0, {}, {}, {{{0, 0}, {0, 50}, {200, 50}, {200, 0}}}},
    {"quarter turn about its centre", kFullPanel, {1, 1, 1}, 0, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}},
     {1, 1, 1}, 90, {}, {}, {{{50, -100}, {-50, -100}, {-50, 100}, {50, 100}}}},
    {"centred in the left half of a stretched panel", {{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {1, 1, 1}, 0,
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}}, {1, 1, 1}, 0, {}, {},
     {{{-530, -50}, {-530, 50}, {-430, 50}, {-430, -50}}}},
    {"under a turned and halved panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400}, {0, 0}}, {0.5f, 0.5f, 1}, 90,
     {{1, 1}, {1, 1}, {1, 1}, {100, 100}, {0, 0}}, {1, 1, 1}, 0, {}, {},
     {{{-50, 50}, {-100, 50}, {-100, 100}, {-50, 100}}}},
};

class RectTransformLayout : public ::testing::TestWithParam<Window> {};

// One canvas serves the whole table. Each case hangs its own panel and rectangle on it, compares
// the four corners, then removes the panel so the next case starts from a bare canvas.
TEST_P(RectTransformLayout, CornersFollowAnchorsPivotsOffsetsScaleAndRotation) {
  const Window window = GetParam();
  UiWorld world(window.width, window.height);
  auto& canvasObject = world.MakeCanvas();
  auto& canvas = *canvasObject.GetComponent<Canvas>();
  EXPECT_NEAR(canvas.scaleFactor(), window.scale, 1e-6);
  Rect area = canvas.pixelRect();
  EXPECT_NEAR(area.x, window.canvasArea.x, 1e-3);
  EXPECT_NEAR(area.y, window.canvasArea.y, 1e-3);
  EXPECT_NEAR(area.width, window.canvasArea.width, 1e-3);
  EXPECT_NEAR(area.height, window.canvasArea.height, 1e-3);
  EXPECT_EQ(canvas.rectTransform().rect(), Rect(-960, -540, 1920, 1080)) << "canvas units stay the reference";

  // The letterboxed canvas is centred, so its middle is the middle of the screen on all three
  // windows: 218.75 + 562.5 / 2 = 500 on the square one.
  Vector2 centre{window.width / 2.0f, window.height / 2.0f};
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    auto& panel = world.MakeRect("panel", canvasObject, c.parent);
    panel.transform().SetLocalScale(c.parentScale);
    panel.transform().SetLocalEulerAngles({0, 0, c.parentDegrees});
    auto& object = world.MakeRect("rect", panel, c.rect);
    // The cast is unchecked: it relies on MakeRect giving the object a RectTransform as its
    // transform.
    auto& rect = static_cast<RectTransform&>(object.transform());
    // If either offset is nonzero both are set, because the pair together replaces the position
    // and size that `rect` gave.
    if (!(c.offsetMin == Vector2{}) || !(c.offsetMax == Vector2{})) {
      rect.SetOffsetMin(c.offsetMin);
      rect.SetOffsetMax(c.offsetMax);
    }
    rect.SetLocalScale(c.scale);
    rect.SetLocalEulerAngles({0, 0, c.degrees});

    auto corners = rect.GetWorldCorners();
    for (size_t i = 0; i < 4; ++i) {
      // At 1280 x 720 the bottom-left case expects 640 - 950 * 2/3 = 6.67 and 360 - 520 * 2/3 =
      // 13.33, which is its (10, 20) position scaled by 2/3.
      Vector2 expected = centre + c.corners[i] * window.scale;
      EXPECT_NEAR(corners[i].x, expected.x, 2e-3) << "corner " << i;
      EXPECT_NEAR(corners[i].y, expected.y, 2e-3) << "corner " << i;
    }
    // The rectangle under test hangs below the panel, so destroying the panel covers both; neither
    // reference is used after this.
    SceneObject::Destroy(panel);
    world.runtime.Step(0);
  }
}

// The size becomes the test name, as in "1280x720". GoogleTest wants names that are unique and
// made of letters, digits or underscores, so two windows of one size would clash.
INSTANTIATE_TEST_SUITE_P(Windows, RectTransformLayout, ::testing::ValuesIn(kWindows), [](const auto& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
});

TEST(RectTransform, OffsetsAreDerivedAndSettingThemMovesPositionAndSize) {
  UiWorld world(1920, 1080);
  auto& canvas = world.MakeCanvas();
  auto& rect = static_cast<RectTransform&>(
      world.MakeRect("r", canvas, {{0, 0}, {1, 1}, {0.25f, 0.5f}, {-100, -40}, {10, 6}}).transform());
  // offsetMin = anchoredPosition - sizeDelta * pivot; offsetMax = anchoredPosition + sizeDelta * (1 - pivot).
  EXPECT_EQ(rect.offsetMin(), Vector2(35, 26));
  // With position (10, 6), size delta (-100, -40) and pivot (0.25, 0.5), the minimum is 10 + 25 =
  // 35 and 6 + 20 = 26, and the maximum is 10 - 75 = -65 and 6 - 20 = -14.
  EXPECT_EQ(rect.offsetMax(), Vector2(-65, -14));
  // The rectangle is measured from its own pivot: the width is 1920 - 100 = 1820, so the left edge
  // is at -0.25 * 1820 = -455.
  EXPECT_EQ(rect.rect(), Rect(-455, -520, 1820, 1040));

  rect.SetOffsetMin({84.55f, 69.2f});
  rect.SetOffsetMax({-84.55f, -9.6f});
  // The size delta is the maximum offset minus the minimum: -84.55 - 84.55 = -169.1 and -9.6 -
  // 69.2 = -78.8.
  EXPECT_NEAR(rect.sizeDelta().x, -169.1f, 1e-3);
  EXPECT_NEAR(rect.sizeDelta().y, -78.8f, 1e-3);
  // The minimum was set first, so this also shows that setting the maximum left it in place.
  EXPECT_NEAR(rect.offsetMin().x, 84.55f, 1e-3);
  EXPECT_NEAR(rect.offsetMax().y, -9.6f, 1e-3);
}

TEST(RectTransform, TransformMovesKeepLayoutConsistent) {
  UiWorld world(1280, 720);
  auto& canvas = world.MakeCanvas();
  auto& panel = world.MakeRect("panel", canvas, {{0, 0}, {0, 0}, {0, 0}, {400, 200}, {100, 50}});
  auto& child = world.MakeRect("child", panel, {{1, 1}, {1, 1}, {0.5f, 0.5f}, {20, 20}, {0, 0}});
  auto& childRect = static_cast<RectTransform&>(child.transform());

  // Setting the local position moves the pivot there: anchoredPosition follows.
  childRect.SetLocalPosition({0, 0, 0});
  // The anchor lies at (400, 200) from the panel's pivot, so a local position of zero is (-400,
  // -200) from the anchor.
  EXPECT_EQ(childRect.anchoredPosition(), Vector2(-400, -200)) << "the anchor is the panel's top-right corner";

  // Resizing the parent re-lays out the child at once.
  static_cast<RectTransform&>(panel.transform()).SetSizeDelta({600, 300});
  // The anchored position is what survives a resize and the local position is derived from it:
  // (600, 300) + (-400, -200) = (200, 100).
  EXPECT_EQ(childRect.localPosition(), Vector3(200, 100, 0));

  // Reparenting with the world position kept, and without.
  Vector3 world0 = childRect.position();
  childRect.SetParent(&canvas.transform(), true);
  EXPECT_NEAR(childRect.position().x, world0.x, 1e-3);
  EXPECT_NEAR(childRect.position().y, world0.y, 1e-3);
  childRect.SetParent(&panel.transform(), false);
  // The panel is now 600 x 300 with its pivot at the bottom left, so the child's top-right anchor
  // adds (600, 300) to the anchored position.
  EXPECT_EQ(childRect.localPosition().xy(), childRect.anchoredPosition() + Vector2(600, 300));
}

TEST(RectTransform, WithoutACanvasAboveTheScreenIsTheParentAndPlainTransformsPassThrough) {
  UiWorld world(1280, 720);
  auto& loose = SceneObject::Create("loose");
  auto& looseRect = loose.AddComponent<RectTransform>();
  looseRect.SetAnchorMin({0, 0});
  looseRect.SetAnchorMax({1, 1});
  looseRect.SetSizeDelta({0, 0});
  // With no canvas there is no scaling: the size is the window's 1280 x 720 rather than the 1920 x
  // 1080 reference, and the -640, -360 origin shows a centred default pivot.
  EXPECT_EQ(looseRect.rect(), Rect(-640, -360, 1280, 720));
  EXPECT_EQ(looseRect.position(), Vector3(640, 360, 0)) << "screen pixels, origin bottom left";

  auto& canvas = world.MakeCanvas();
  auto& plain = SceneObject::Create("plain");
  plain.transform().SetParent(&canvas.transform(), false);
  auto& inner = world.MakeRect("inner", plain, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  EXPECT_EQ(static_cast<RectTransform&>(inner.transform()).rect(), Rect(-960, -540, 1920, 1080))
      << "a plain transform passes the canvas rectangle through";
}

TEST(RectTransform, ScreenSizeChangesReLayOutTheCanvasAndWhatIsBelow) {
  UiWorld world(1920, 1080);
  auto& canvas = world.MakeCanvas();
  auto& corner = world.MakeRect("corner", canvas, {{1, 0}, {1, 0}, {1, 0}, {100, 100}, {0, 0}});
  // The 100-unit square sits in the bottom-right corner, so its centre is 50 in from both edges:
  // 1920 - 50 = 1870.
  EXPECT_EQ(UiWorld::CentreOf(corner), Vector2(1870, 50));

  auto smaller = Graphics::Create({.width = 960, .height = 540, .backend = GraphicsBackend::Headless});
  Canvas::RefreshScreen();
  // The scale is now 960 / 1920 = 0.5, which halves both coordinates without the rectangle itself
  // being touched.
  EXPECT_EQ(UiWorld::CentreOf(corner), Vector2(935, 25));
}

TEST(RectTransform, ASceneBuiltInABuildScopeIsLaidOutWhenTheScopeCloses) {
  UiWorld world(1280, 720);
  // A pointer declared outside the block, because the corners must be read after the scope has
  // closed.
  SceneObject* bar = nullptr;
  {
    BuildScope scope;  // the canvas's Awake waits, as in a scene builder
    auto& canvas = world.MakeCanvas();
    bar = &world.MakeRect("bar", canvas, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 120}, {0, 0}});
  }
  auto corners = static_cast<RectTransform&>(bar->transform()).GetWorldCorners();
  // The bar is 120 * 2/3 = 80 pixels high and hangs from the top edge, so its bottom is at 720 -
  // 80 = 640.
  EXPECT_NEAR(corners[0].y, 640, 1e-3);
  EXPECT_NEAR(corners[2].x, 1280, 1e-3);
  EXPECT_NEAR(corners[2].y, 720, 1e-3);
}

TEST(RectTransform, NonFiniteValuesAreRefused) {
  UiWorld world(1920, 1080);
  auto& canvas = world.MakeCanvas();
  auto& rect = static_cast<RectTransform&>(world.MakeRect("r", canvas).transform());
  LogCapture log;
  rect.SetSizeDelta({std::nanf(""), 10});
  // One bad component refuses the whole vector: the valid 10 is not stored either, and the size
  // stays at the (100, 100) MakeRect gave it.
  EXPECT_EQ(rect.sizeDelta(), Vector2(100, 100));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "RectTransform::SetSizeDelta: refused a value that is not a finite number"));
}

TEST(RectTransform, InstantiateCopiesTheLayout) {
  UiWorld world(1920, 1080);
  auto& canvas = world.MakeCanvas();
  auto& original = world.MakeRect("card", canvas, {{0, 1}, {0, 1}, {0, 1}, {300, 200}, {40, -60}});
  world.MakeRect("label", original, {{0, 0}, {1, 0}, {0.5f, 0}, {0, 50}, {0, 10}});
  auto& copy = SceneObject::Instantiate(original, &canvas.transform());
  auto& copyRect = static_cast<RectTransform&>(copy.transform());
  EXPECT_EQ(copyRect.anchoredPosition(), Vector2(40, -60));
  // The copy has the same parent and layout as the original, so the two must coincide exactly.
  EXPECT_EQ(copyRect.GetWorldCorners(), static_cast<RectTransform&>(original.transform()).GetWorldCorners());
  auto* label = copyRect.Find("label");
  ASSERT_NE(label, nullptr);
  // The label spans the card's 300 width and is 50 high with its pivot at bottom centre, hence x =
  // -150 and y = 0. This shows that children are copied with their layout too.
  EXPECT_EQ(static_cast<RectTransform*>(label)->rect(), Rect(-150, 0, 300, 50));
}

}  // namespace
