// The episode list at a desktop: the mouse wheel and a touchpad scroll the row, the indicator
// is a scroll bar that follows a press and a drag, the arrow keys move a focus ring over the
// cards and Return or Space starts the focused one, and a fling glides at the speed of the
// drag's last moments (a drag that rested first does not glide). Everything is fed through the
// real input path and the real play scene, and measured where it is drawn.

#include <gtest/gtest.h>

#include <cmath>

#include "support/app/SceneFixture.h"
#include "engine/core/Input.h"
#include "screens/scenes/EpisodeListBuilder.h"
#include "screens/scenes/ListDesktopInput.h"

namespace scenes_test {

using testing_support::SceneTest;

namespace {

using engine::PointerEvent;
using engine::Vector2;

class ListDesktopTest : public SceneTest {
 protected:
  ListDesktopTest() { Load("PlayScene"); }

  // The row's left edge on the screen, in pixels (1 canvas unit is 1 pixel on this screen).
  float RowX() { return Obj("ListContent").transform().position().x; }
  float ThumbX() { return ScreenRect(Obj("ScrollThumb")).center().x; }
  void Wheel(Vector2 notches, Vector2 at = {960, 800}) { Frame({{PointerEvent::Kind::Scroll, at, notches}}); }
  // Whether the focus ring is drawn around card `number`.
  bool RingOn(int number) {
    return Shown("FocusRing") &&
           std::fabs(ScreenRect(Obj("FocusRing")).center().x - ScreenRect(Obj("Entry_" + std::to_string(number))).center().x) < 0.5f;
  }
  bool CardInView(int number) {
    engine::Rect card = ScreenRect(Obj("Entry_" + std::to_string(number)));
    return card.xMin() >= 0 && card.xMax() <= 1920;
  }
  static constexpr float kStep = UXUI::ListDesktopInput::kWheelStep;
  static constexpr float kOverflow = UXUI::EpisodeListBuilder::kRowWidth - 1920;
};

TEST_F(ListDesktopTest, TheWheelAndTheTouchpadScrollTheRowWithinItsEnds) {
  const float start = RowX();
  struct Case {
    const char* what;
    Vector2 notches;
    float moves;  // pixels the row moves (negative: to the left, showing later cards)
  };
  const Case cases[] = {
      {"wheel down", {0, -1}, -kStep},
      {"wheel right (a tilt wheel, a touchpad sideways)", {1, 0}, -kStep},
      {"touchpad, a third of a notch", {0, -1.0f / 3}, -kStep / 3},
      {"wheel up", {0, 1}, kStep},
      {"wheel left", {-1, 0}, kStep},
  };
  Wheel({0, -2});  // away from the start, so every case can move both ways
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float before = RowX();
    Wheel(c.notches, {400, 900});  // over the header: anywhere on the list
    EXPECT_NEAR(RowX() - before, c.moves, 0.5f);
  }
  Wheel({0, 100});
  EXPECT_NEAR(RowX(), start, 0.5f) << "not past the start";
  Wheel({0, -100}, ScreenRect(Obj("Entry_2")).center());  // over a card too
  EXPECT_NEAR(RowX(), start - kOverflow, 0.5f) << "not past the end";
  EXPECT_EQ(PlayingClip(), "") << "scrolling starts nothing";
}

TEST_F(ListDesktopTest, TheScrollBarJumpsToAPressAndFollowsADrag) {
  engine::Rect track = ScreenRect(Obj("ScrollTrack"));
  const float start = RowX();
  const float thumbStart = ThumbX();
  Vector2 middle = track.center();
  Frame({Down(middle)});
  EXPECT_NEAR(ThumbX(), middle.x, 1.0f) << "the thumb comes under the pointer";
  EXPECT_NEAR(start - RowX(), (middle.x - thumbStart) / 0.43f, 2.5f) << "and the row with it";
  Frame({Move({middle.x + 100, middle.y})});
  EXPECT_NEAR(ThumbX(), middle.x + 100, 1.0f);
  Frame({Move({track.xMax() + 300, middle.y})});
  EXPECT_NEAR(RowX(), start - kOverflow, 0.5f) << "past the track's end: the row's end";
  Frame({Up({track.xMax() + 300, middle.y})});
  for (int frame = 0; frame < 10; ++frame) {
    Frame();
  }
  EXPECT_NEAR(RowX(), start - kOverflow, 0.5f) << "a scroll bar does not fling";
  Frame({Down({track.xMin() + 2, middle.y}), Up({track.xMin() + 2, middle.y})});
  EXPECT_NEAR(RowX(), start, 0.5f) << "a click near the start";
  EXPECT_EQ(PlayingClip(), "");
}

TEST_F(ListDesktopTest, ArrowKeysMoveAFocusRingThatStaysInViewAndReturnOrSpaceStartsItsCard) {
  EXPECT_FALSE(Shown("FocusRing"));
  Key(engine::KeyCode::RightArrow);
  EXPECT_TRUE(RingOn(0)) << "the first press shows the ring on the first card in view";
  Key(engine::KeyCode::LeftArrow);
  EXPECT_TRUE(RingOn(0)) << "nothing left of the first";
  for (int number = 1; number <= 14; ++number) {
    Key(engine::KeyCode::RightArrow);
    ASSERT_TRUE(RingOn(number)) << number;
    EXPECT_TRUE(CardInView(number)) << number;
  }
  Key(engine::KeyCode::RightArrow);
  EXPECT_TRUE(RingOn(14));
  EXPECT_EQ(PlayingClip(), "") << "moving the focus starts nothing";
  Key(engine::KeyCode::Return);
  ASSERT_TRUE(WaitUntilPlaying());
  EXPECT_EQ(PlayingClip(), "Sample/movie");
  EXPECT_FALSE(Shown("SelectList"));

  // Back on the list the ring comes back on the card started last; Space starts too.
  ASSERT_TRUE(RunUntil([&] { return Shown("SelectList"); }));
  Key(engine::KeyCode::LeftArrow);
  EXPECT_TRUE(RingOn(14));
  Key(engine::KeyCode::LeftArrow);
  EXPECT_TRUE(RingOn(13));
  Key(engine::KeyCode::Space);
  ASSERT_TRUE(WaitUntilPlaying());
  EXPECT_EQ(PlayingClip(), "Sample/tovik_13");
}

TEST_F(ListDesktopTest, ThePointerHidesTheRingAndTheExitQuestionHoldsTheKeys) {
  Key(engine::KeyCode::RightArrow);
  ASSERT_TRUE(Shown("FocusRing"));
  Frame({Down({400, 1000}), Up({400, 1000})});  // a press on the header
  EXPECT_FALSE(Shown("FocusRing"));
  BackKey();
  ASSERT_TRUE(Shown("ExitPopup"));
  Key(engine::KeyCode::RightArrow);
  Key(engine::KeyCode::Return);
  EXPECT_FALSE(Shown("FocusRing"));
  EXPECT_EQ(PlayingClip(), "");
}

// A drag of 40 px a frame, then `rest` frames holding still, then the release a frame later:
// the row glides on only after a drag that was still moving in its last 0.1 s (the release
// comes (rest + 1) / 30 s after the last movement).
TEST_F(ListDesktopTest, AFlingGlidesAtTheSpeedOfTheDragsEndAndARestedDragDoesNot) {
  struct Case {
    int rest;     // frames held still before the release (1/30 s each)
    bool glides;
  };
  for (Case c : {Case{0, true}, Case{1, true}, Case{3, false}, Case{15, false}}) {
    SCOPED_TRACE(c.rest);
    Wheel({0, 100});  // back to the start
    Vector2 at = ScreenRect(Obj("Entry_2")).center();
    Frame({Down(at)});
    for (int move = 0; move < 10; ++move) {
      at.x -= 40;
      Frame({Move(at)});
    }
    for (int frame = 0; frame < c.rest; ++frame) {
      Frame();
    }
    Frame({Up(at)});
    float released = RowX();
    for (int frame = 0; frame < 30; ++frame) {
      Frame();
    }
    float glided = released - RowX();
    if (c.glides) {
      EXPECT_GT(glided, 40);
    } else {
      EXPECT_NEAR(glided, 0, 0.5f);
    }
  }
}

}  // namespace
}  // namespace scenes_test
