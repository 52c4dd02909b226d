// Layout helpers and the rectangle extensions on the real UI toolkit, on the 1920 x 1080 screen
// of a run without a window (or a headless one of another size).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "foundation/Extensions.h"
#include "foundation/UXFunction.h"

using namespace engine;

namespace {

// Checks how rectangles are sized, turned and measured against their parent, canvas and screen,
// mostly with hand-computed numbers. GoogleTest builds a new fixture for each test, so each body
// starts with its own runtime and no objects from an earlier one. A typical body makes a canvas,
// hangs rectangles under it through the helpers, calls one function and reads back anchors,
// offsets, world corners or margins. The canvas has to come first, because the helpers need a
// parent to attach to and the expected numbers follow from its size.
class UXFunctionLayoutTest : public ::testing::Test {
 protected:
  // A UI object under `parent`, with a rectangle of `size` whose pivot sits `position` away from
  // the parent's centre.
  RectTransform& Ui(const std::string& name, Transform& parent, Vector2 size = {100, 100}, Vector2 position = {}) {
    auto& object = SceneObject::Create(name);
    auto& rect = object.AddComponent<RectTransform>();
    // The parent is set before the size and position, so that the values written next are relative
    // to it.
    rect.SetParent(&parent, false);
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return rect;
  }
  Canvas& MakeCanvas(const std::string& name = "Canvas") { return SceneObject::Create(name).AddComponent<Canvas>(); }
  RawImage& Image(Transform& parent) {
    auto& object = SceneObject::Create("Image");
    auto& image = object.AddComponent<RawImage>();
    image.rectTransform().SetParent(&parent, false);
    return image;
  }
  // The bounding box of the rectangle's world corners.
  static Rect WorldBounds(const RectTransform& rect) {
    auto corners = rect.GetWorldCorners();
    // The search starts from a real corner rather than from zero, so a rectangle lying wholly on
    // one side of the origin still gets the right box.
    float xMin = corners[0].x, xMax = corners[0].x, yMin = corners[0].y, yMax = corners[0].y;
    for (const auto& c : corners) {
      xMin = std::min(xMin, c.x), xMax = std::max(xMax, c.x), yMin = std::min(yMin, c.y), yMax = std::max(yMax, c.y);
    }
    return {xMin, yMin, xMax - xMin, yMax - yMin};
  }
  // Compares component by component with a small tolerance, because the anchors come from float
  // divisions such as 1080 / 1920. The label tells which property failed.
  static void ExpectNear(Vector2 actual, Vector2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
  }

  Runtime runtime{Runtime::Options{.manualClock = true}};
};

}  // namespace

// ---- StretchImageFullScreen ----

TEST_F(UXFunctionLayoutTest, AQuarterTurnSwapsTheSidesSoTheImageCoversTheParent) {
  Canvas& canvas = MakeCanvas();
  RectTransform& parent = canvas.rectTransform();
  // The anchor fractions below are worked out for exactly this size, so a different screen stops
  // the test here instead of giving misleading differences later.
  ASSERT_EQ(parent.rect().width, 1920);
  ASSERT_EQ(parent.rect().height, 1080);
  // 270 and -90 are the same turn written in two ways, so both spellings have to be recognised as
  // quarter turns.
  for (float angle : {90.0f, 270.0f, -90.0f}) {
    RawImage& image = Image(parent);
    UXFunction::StretchImageFullScreen(image, parent, angle);
    RectTransform& rect = image.rectTransform();
    // Before turning, the image must be 1080 wide and 1920 high. As fractions of the parent that
    // is 1080 / 1920 = 0.5625 and 1920 / 1080 = 1.7777778, and half of each lies on either side of
    // the centre: 0.28125 and 0.8888889. The vertical anchors therefore go outside the range 0 to
    // 1.
    ExpectNear(rect.anchorMin(), {0.5f - 0.28125f, 0.5f - 0.8888889f}, "anchorMin");
    ExpectNear(rect.anchorMax(), {0.5f + 0.28125f, 0.5f + 0.8888889f}, "anchorMax");
    ExpectNear(rect.pivot(), {0.5f, 0.5f}, "pivot");
    ExpectNear(rect.offsetMin(), {0, 0}, "offsetMin");
    ExpectNear(rect.offsetMax(), {0, 0}, "offsetMax");
    // The anchors alone do not show that the turned image fits, so the world corners are checked
    // too: after the turn they must span the whole screen from (0, 0).
    Rect bounds = WorldBounds(rect);
    EXPECT_NEAR(bounds.x, 0, 0.01) << angle;
    EXPECT_NEAR(bounds.y, 0, 0.01) << angle;
    EXPECT_NEAR(bounds.width, 1920, 0.01) << angle;
    EXPECT_NEAR(bounds.height, 1080, 0.01) << angle;
  }
}

// With no turn or a half turn the sides keep their directions, so plain full anchors are enough
// and no swapped fractions are needed.
TEST_F(UXFunctionLayoutTest, NoTurnOrAHalfTurnFillsTheParent) {
  Canvas& canvas = MakeCanvas();
  for (float angle : {0.0f, 180.0f}) {
    RawImage& image = Image(canvas.rectTransform());
    // The image starts off-centre so that the zero position expected below proves that the call
    // resets it.
    image.rectTransform().SetAnchoredPosition({30, 40});
    UXFunction::StretchImageFullScreen(image, canvas.rectTransform(), angle);
    RectTransform& rect = image.rectTransform();
    ExpectNear(rect.anchorMin(), {0, 0}, "anchorMin");
    ExpectNear(rect.anchorMax(), {1, 1}, "anchorMax");
    ExpectNear(rect.anchoredPosition(), {0, 0}, "anchoredPosition");
    // The rectangle is expressed relative to its pivot. With the pivot in the middle, the left
    // edge is -1920 / 2 = -960 and the bottom edge is -1080 / 2 = -540.
    EXPECT_EQ(rect.rect(), Rect(-960, -540, 1920, 1080)) << angle;
  }
}

TEST_F(UXFunctionLayoutTest, AnyOtherAngleChangesOnlyTheRotation) {
  Canvas& canvas = MakeCanvas();
  RawImage& image = Image(canvas.rectTransform());
  RectTransform& rect = image.rectTransform();
  // The layout values are deliberately uneven and differ from what a stretch would write, so a
  // single overwritten property would show up below.
  rect.SetAnchorMin({0.1f, 0.2f});
  rect.SetAnchorMax({0.3f, 0.4f});
  rect.SetPivot({0.2f, 0.8f});
  rect.SetSizeDelta({10, 20});
  rect.SetAnchoredPosition({5, 6});

  UXFunction::StretchImageFullScreen(image, canvas.rectTransform(), 45);

  EXPECT_FLOAT_EQ(rect.eulerAngles().z, 45);
  EXPECT_EQ(rect.anchorMin(), Vector2(0.1f, 0.2f));
  EXPECT_EQ(rect.anchorMax(), Vector2(0.3f, 0.4f));
  EXPECT_EQ(rect.pivot(), Vector2(0.2f, 0.8f));
  EXPECT_EQ(rect.sizeDelta(), Vector2(10, 20));
  EXPECT_EQ(rect.anchoredPosition(), Vector2(5, 6));
}

TEST_F(UXFunctionLayoutTest, TheAngleIsTheImagesWorldRotation) {
  Canvas& canvas = MakeCanvas();
  RectTransform& panel = Ui("Panel", canvas.rectTransform(), {400, 200});
  // The panel is turned by 30 degrees so that world and local rotation differ; under an unturned
  // parent the two could not be told apart.
  panel.SetLocalEulerAngles({0, 0, 30});
  RawImage& image = Image(panel);
  UXFunction::StretchImageFullScreen(image, panel, 90);
  EXPECT_NEAR(image.rectTransform().eulerAngles().z, 90, 1e-4);
  // The world angle of 90 less the panel's own 30 leaves 60 as the local angle.
  EXPECT_NEAR(image.rectTransform().localEulerAngles().z, 60, 1e-4);
  // The panel is 400 by 200, so the swapped half extents are 200 / 400 / 2 = 0.25 and 400 / 200 /
  // 2 = 1.
  ExpectNear(image.rectTransform().anchorMin(), {0.5f - 0.25f, 0.5f - 1.0f}, "anchorMin");
}

TEST_F(UXFunctionLayoutTest, AQuarterTurnOverAParentWithoutAreaIsRefused) {
  Canvas& canvas = MakeCanvas();
  // The height of zero matters: the swapped anchors divide one parent side by the other, and no
  // fraction exists for a side of length zero.
  RectTransform& flat = Ui("Flat", canvas.rectTransform(), {100, 0});
  RawImage& image = Image(flat);
  EXPECT_THROW(UXFunction::StretchImageFullScreen(image, flat, 90), std::invalid_argument);
}

// ---- SetAndStretchToParentSize, ScreenPointsToMargins ----

TEST_F(UXFunctionLayoutTest, SetAndStretchToParentSizeTakesTheParentsSizeAndKeepsItsPlace) {
  Canvas& canvas = MakeCanvas();
  // Parent and rectangle sit at different places, so a rectangle that jumped to its new parent's
  // centre would fail the position check.
  RectTransform& parent = Ui("Parent", canvas.rectTransform(), {400, 300}, {-300, 100});
  RectTransform& rect = Ui("Rect", canvas.rectTransform(), {50, 50}, {200, -100});
  Vector3 before = rect.position();

  UXFunction::SetAndStretchToParentSize(rect, parent);

  EXPECT_EQ(rect.parent(), &parent);
  EXPECT_EQ(rect.rect().width, 400);
  EXPECT_EQ(rect.rect().height, 300);
  EXPECT_EQ(rect.pivot(), Vector2(0.5f, 0.5f));
  Vector3 after = rect.position();
  EXPECT_NEAR(after.x, before.x, 1e-3);
  EXPECT_NEAR(after.y, before.y, 1e-3);
}

TEST_F(UXFunctionLayoutTest, ScreenPointsToMarginsMeasuresFromTheScreenEdges) {
  // The margin order is left, right, top, bottom. On the 1920 by 1080 screen, right is 1920 - 1900
  // = 20 and top is 1080 - 1000 = 80, while left and bottom are taken as they are.
  const Margin expected(10, 20, 80, 20);
  // The four loose numbers are left, top, right, bottom, whereas the Margin in the next call has
  // right before top.
  EXPECT_EQ(UXFunction::ScreenPointsToMargins(10, 1000, 1900, 20), expected);
  EXPECT_EQ(UXFunction::ScreenPointsToMargins(Margin(10, 1900, 1000, 20)), expected);
  // Edges xMin 10.9, yMax 1000.6, xMax 1900.4, yMin 20.7 are cut toward zero.
  EXPECT_EQ(UXFunction::ScreenPointsToMargins(Rect(10.9f, 20.7f, 1889.5f, 979.9f)), expected);
  // The edges are -5.8, 4.2, 6.5 and -3.5. Cutting toward zero gives -5, 4, 6 and -3, where
  // rounding down would give -6 and -4. Edges outside the screen stay negative and are not
  // clamped.
  EXPECT_EQ(UXFunction::ScreenPointsToMargins(Rect(-5.8f, -3.5f, 10, 10)), Margin(-5, 1920 - 4, 1080 - 6, -3));
  // A left edge that is not a number becomes 0.
  EXPECT_EQ(UXFunction::ScreenPointsToMargins(Rect(std::nanf(""), 0, 10, 10)).left, 0);
}

// ---- Extensions ----

TEST_F(UXFunctionLayoutTest, GetCanvasLooksFromTheParentUpwards) {
  Canvas& outer = MakeCanvas("Outer");
  RectTransform& panel = Ui("Panel", outer.rectTransform());
  // The panel carries a canvas of its own, so it is both a child of the outer canvas and the
  // nearest canvas for the button and label.
  Canvas& inner = panel.sceneObject().AddComponent<Canvas>();
  RectTransform& button = Ui("Button", panel);
  RectTransform& label = Ui("Label", button);
  auto& loose = SceneObject::Create("Loose");

  EXPECT_EQ(Extensions::GetCanvas(label), &inner);
  EXPECT_EQ(Extensions::GetCanvas(panel), &outer);  // its own canvas is not looked at
  EXPECT_EQ(Extensions::GetCanvas(outer.rectTransform()), nullptr);
  EXPECT_EQ(Extensions::GetCanvas(loose.transform()), nullptr);
}

TEST_F(UXFunctionLayoutTest, GetLocalPositionFromRootLeavesOutTheTopmostTransform) {
  auto& root = SceneObject::Create("root");
  // The large offset of the root would be obvious in the sum if it were included.
  root.transform().SetLocalPosition({1000, 1000, 0});
  auto& a = SceneObject::Create("a");
  a.transform().SetParent(&root.transform(), false);
  a.transform().SetLocalPosition({1, 2, 3});
  auto& b = SceneObject::Create("b");
  b.transform().SetParent(&a.transform(), false);
  b.transform().SetLocalPosition({10, 20, 30});

  // The local positions of b and a are added: 10 + 1, 20 + 2 and 30 + 3.
  EXPECT_EQ(Extensions::GetLocalPositionFromRoot(b.transform()), Vector3(11, 22, 33));
  // A transform without a parent is the exception: its own local position is returned.
  EXPECT_EQ(Extensions::GetLocalPositionFromRoot(root.transform()), Vector3(1000, 1000, 0));
}

TEST_F(UXFunctionLayoutTest, ToScreenSpaceGivesTheLiftedEdgesInPixels) {
  Canvas& canvas = MakeCanvas();
  struct Case {
    Vector2 size;
    Vector2 position;
    Margin margin;
  } cases[] = {
      {{200, 100}, {100, 50}, Margin(960, 1155, 645, 545)},
      // left -90.5 and right 4.5 are cut toward zero
      {{100, 100}, {-1000.5f, 0}, Margin(-90, 4, 595, 495)},
  };
  for (const auto& c : cases) {
    RectTransform& rect = Ui("Rect", canvas.rectTransform(), c.size, c.position);
    EXPECT_EQ(Extensions::ToScreenSpace(rect), c.margin) << c.position.x;
  }
}

TEST_F(UXFunctionLayoutTest, ToScreenSpaceScalesWithTheCanvas) {
  // The smaller screen is set up before the canvas and held until the test ends. Its 960 pixels
  // against 1920 give the scale factor of 0.5.
  auto graphics = Graphics::Create({.width = 960, .height = 540, .backend = GraphicsBackend::Headless});
  Canvas& canvas = MakeCanvas();
  ASSERT_FLOAT_EQ(canvas.scaleFactor(), 0.5f);
  RectTransform& panel = Ui("Panel", canvas.rectTransform(), {600, 600}, {60, 20});
  RectTransform& rect = Ui("Rect", panel, {301, 151}, {40, 30});
  // w 150.5, h 75.5; left 50 - 75.25 + 480 = 454.75; bottom 25 - 37.75 + 270 + 5 = 262.25
  EXPECT_EQ(Extensions::ToScreenSpace(rect), Margin(454, 600, 337, 262));
}

TEST_F(UXFunctionLayoutTest, ToScreenSpaceRefusesWorldSpaceCanvasesAndLooseRectangles) {
  Canvas& canvas = MakeCanvas();
  canvas.SetRenderMode(RenderMode::WorldSpace);
  RectTransform& rect = Ui("Rect", canvas.rectTransform());
  // The exception is caught by hand because its exact text is checked as well as its type.
  try {
    Extensions::ToScreenSpace(rect);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Only apply for render mode [Screen Space - Overlay] and [Screen Space - Camera].");
  }
  // The same canvas and rectangle are used again, so the render mode alone decides between refusal
  // and success.
  canvas.SetRenderMode(RenderMode::ScreenSpaceCamera);
  EXPECT_NO_THROW(Extensions::ToScreenSpace(rect));

  // A rectangle without any canvas above it fails with a different exception type than one under a
  // world space canvas.
  auto& loose = SceneObject::Create("Loose").AddComponent<RectTransform>();
  EXPECT_THROW(Extensions::ToScreenSpace(loose), std::invalid_argument);
}
