// The list screen of the play scene: the header fitted to wide screens (and fitted again when the
// window is resized), the entries' labels and the characters' animation.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <utility>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRenderer.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/scenes/ListScroller.h"
#include "screens/scenes/ListThumbnails.h"
#include "screens/ModifyScreenRate.h"
#include "support/app/DrawnPicture.h"
#include "support/app/SceneFixture.h"

namespace screens_test {
namespace {

using engine::Vector2;

struct HeaderCase {
  int width, height;
  float scale;                // 1 on screens 5:3 or narrower, where the header is left as laid out
  float logoX, sideX, dropY;  // moves in world units; the red character moves -sideX
};

constexpr HeaderCase kHeaderCases[] = {{2160, 1080, 0.8f, -20, 20, -80}, {2340, 1080, 0.72f, -28, 30, -90},
                                       {1920, 1080, 1, 0, 0, 0},          {1280, 800, 1, 0, 0, 0},
                                       {2000, 1200, 1, 0, 0, 0}};

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

class ListScreenTest : public testing_support::SceneTest {
 protected:
  explicit ListScreenTest(Clips clips = Clips::Short) : SceneTest(1920, 1080, clips) {}

  struct Header {
    Vector2 logo, red, yellow;  // canvas units from the list's top middle
  };

  // The screen becomes `width` x `height` pixels.
  void Resize(int width, int height) {
    graphics.reset();
    graphics = engine::Graphics::Create({.width = width, .height = height, .backend = engine::GraphicsBackend::Headless});
  }
  void BuildOn(int width, int height) {
    Resize(width, height);
    Load("PlayScene");
  }
  // World units per canvas unit of the list.
  float Unit() { return Obj("SelectList").transform().lossyScale().x; }
  // Where `name` stands, in canvas units from the top middle of the list, which the header's
  // layout is anchored to.
  Vector2 FromTopMiddle(const std::string& name) {
    engine::Rect list = ScreenRect(Obj("SelectList"));
    engine::Vector3 at = Obj(name).transform().position();
    return {(at.x - list.center().x) / Unit(), (at.y - list.yMax()) / Unit()};
  }
  Header Measure() { return {FromTopMiddle("logo"), FromTopMiddle("red"), FromTopMiddle("yellow")}; }

  // One flat colour per card, written as the content's thumbnails (384 x 216 PNGs).
  static engine::Color32 ThumbColour(int number) {
    return engine::Color32{static_cast<uint8_t>(20 + number * 15), static_cast<uint8_t>(220 - number * 12),
                           static_cast<uint8_t>(60 + number * 9), 255};
  }
  void WriteThumbnails() {
    std::filesystem::create_directories(temp / "Sample" / "thumbs");
    for (int number = 0; number < UXUI::EpisodeCatalogue::kCount; ++number) {
      std::string clip = UXUI::EpisodeCatalogue::ClipPath(number);
      std::filesystem::path file = temp / "Sample" / "thumbs" / (clip.substr(clip.rfind('/') + 1) + ".png");
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 384, 216, 32, SDL_PIXELFORMAT_RGBA32);
      ASSERT_NE(surface, nullptr) << SDL_GetError();
      engine::Color32 colour = ThumbColour(number);
      SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, colour.r, colour.g, colour.b, colour.a));
      EXPECT_EQ(IMG_SavePNG(surface, file.c_str()), 0) << SDL_GetError();
      SDL_FreeSurface(surface);
    }
  }
  // Every card on the screen shows its own thumbnail on the composed frame, at a point left of
  // the play marker; at least `atLeast` cards are checked.
  void ExpectCardsShown(const std::string& when, int atLeast = 6) {
    SCOPED_TRACE(when);
    engine::UIRenderer::Render(*graphics);
    std::shared_ptr<engine::Texture> frame = graphics->ReadPixels();
    ASSERT_NE(frame, nullptr);
    int checked = 0;
    for (int number = 0; number < UXUI::EpisodeCatalogue::kCount; ++number) {
      engine::Rect thumb = ScreenRect(Obj("Entry_" + std::to_string(number)).transform().Find("thumb")->sceneObject());
      int x = static_cast<int>(thumb.xMin() + thumb.width * 0.2f);
      int y = frame->height() - 1 - static_cast<int>(thumb.center().y);
      if (x < 0 || x >= frame->width()) {
        continue;
      }
      EXPECT_EQ(frame->GetPixel(x, y), ThumbColour(number)) << "card " << number;
      ++checked;
    }
    EXPECT_GE(checked, atLeast);
  }

  // The header on the screen now against its layout `laidOut`, as case `c` fits it.
  void ExpectHeaderFitted(const Header& laidOut, const HeaderCase& c, const std::string& when) {
    SCOPED_TRACE(when);
    for (const char* name : {"logo", "red", "yellow"}) {
      EXPECT_FLOAT_EQ(Obj(name).transform().localScale().x, c.scale) << name;
      EXPECT_FLOAT_EQ(Obj(name).transform().localScale().y, c.scale) << name;
    }
    Header now = Measure();
    const float unit = Unit();
    auto expectMoved = [&](const char* name, Vector2 from, Vector2 to, float dx) {
      EXPECT_NEAR((to.x - from.x) * unit, dx, 1e-2) << name;
      EXPECT_NEAR((to.y - from.y) * unit, c.dropY, 1e-2) << name;
    };
    expectMoved("logo", laidOut.logo, now.logo, c.logoX);
    expectMoved("red", laidOut.red, now.red, -c.sideX);
    expectMoved("yellow", laidOut.yellow, now.yellow, c.sideX);
  }
};

TEST_F(ListScreenTest, TheHeaderShrinksDropsAndSpreadsOnWideScreensOnly) {
  BuildOn(1280, 800);  // 16:10: the header as laid out
  const Header laidOut = Measure();
  for (const HeaderCase& c : kHeaderCases) {
    BuildOn(c.width, c.height);
    ExpectHeaderFitted(laidOut, c, SizeText(c.width, c.height));
  }
}

// A window resized after the list was made: the header is fitted to the new size from its own
// layout, not on top of the fit for the old one.
TEST_F(ListScreenTest, AResizedScreenFitsTheHeaderAgainAsIfMadeOnIt) {
  BuildOn(1280, 800);
  const Header laidOut = Measure();
  for (const HeaderCase& c : kHeaderCases) {
    for (auto [width, height] : {std::pair{2340, 1080}, std::pair{1280, 800}}) {
      BuildOn(width, height);
      Resize(c.width, c.height);
      Frame();
      ExpectHeaderFitted(laidOut, c, SizeText(width, height) + " resized to " + SizeText(c.width, c.height));
    }
  }
}

// The indicator's 0.43 units per unit scrolled is PlaySceneTest's drag of the row to its end.
TEST_F(ListScreenTest, EntriesAreLabelledAndTheCharactersStepTwiceASecond) {
  Load("PlayScene");
  for (int number = 0; number < 15; ++number) {
    SCOPED_TRACE(number);
    engine::Transform& card = Obj("Entry_" + std::to_string(number)).transform();
    int titleSize = number == 7 ? 11 : (number == 14 ? 12 : 13);
    EXPECT_EQ(card.Find("title_2")->GetComponent<engine::Text>()->fontSize(), titleSize);
    EXPECT_EQ(card.Find("text_vod")->GetComponent<engine::Text>()->fontSize(), 12);
    EXPECT_FALSE(card.Find("play")->sceneObject().activeSelf());
  }
  EXPECT_EQ(CardText(0, "title_1"), "Tovik Moor");
  EXPECT_EQ(CardText(0, "text_vod"), "EP.00");
  EXPECT_EQ(CardText(5, "text_vod"), "EP.18");
  EXPECT_EQ(CardText(5, "title_2"), "RAINDROP DRUMS");
  EXPECT_EQ(CardText(14, "title_1"), "Tovik Moor Movie");
  EXPECT_EQ(CardText(14, "text_vod"), "MOVIE");

  // The pictures change every half second from the list's creation: both characters at once.
  auto shows = [&](const char* art) {
    std::vector<engine::Rect> shown;
    EXPECT_TRUE(testing_support::DrawnPicture::Find(*graphics, art, shown));
    return shown.size() == 1;
  };
  Wait(0.2);  // 0.27 s
  EXPECT_TRUE(shows("char_red_1"));
  EXPECT_TRUE(shows("char_yellow_1"));
  Wait(0.3);  // 0.57 s
  EXPECT_TRUE(shows("char_red_2"));
  EXPECT_TRUE(shows("char_yellow_2"));
  EXPECT_FALSE(shows("char_red_1"));
  Wait(0.6);  // 1.17 s
  EXPECT_TRUE(shows("char_red_1"));
  EXPECT_TRUE(shows("char_yellow_1"));
}


// Thumbnails far off the visible part of the row keep only their file bytes; each is decoded
// again as a scroll brings it near, and every card shows its own picture when it is on screen.
TEST_F(ListScreenTest, ThumbnailsFarOffTheRowComeBackAsAScrollNearsThem) {
  WriteThumbnails();
  Load("PlayScene");
  auto& thumbnails = The<UXUI::ListThumbnails>();
  // On a 16:9 screen the first seven cards show; the two after them are near.
  EXPECT_EQ(thumbnails.released(), 6);
  ExpectCardsShown("as the list opens");

  // Dragged to the row's end: each released picture is asked back before it shows.
  auto* scroller = Obj("ListViewport").GetComponent<UXUI::ListScroller>();
  const Vector2 from{960, ScreenRect(Obj("ListViewport")).center().y};
  for (int drag = 0; drag < 12 && scroller->position() > scroller->farEnd(); ++drag) {
    Drag(from, {from.x - 300, from.y});
    for (int frame = 0; frame < 120 && scroller->velocity() != 0; ++frame) {
      Frame();
    }
    ExpectCardsShown("after drag " + std::to_string(drag));
  }
  EXPECT_FLOAT_EQ(scroller->position(), scroller->farEnd());
  EXPECT_EQ(thumbnails.released(), 0);
}

class ListReturnTest : public ListScreenTest {
 protected:
  ListReturnTest() : ListScreenTest(Clips::TenSeconds) {}
};

// The player covers the list long enough for the cards' pictures to keep only their scaled
// copies; back where the back arrow is drawn, the list's first frame shows every card's own
// picture, and so does a scroll after it (a card a pixel wider or narrower).
TEST_F(ListReturnTest, TheListsFirstFrameAfterThePlayerShowsEveryCardsPicture) {
  WriteThumbnails();
  Load("PlayScene");
  for (int frame = 0; frame < 4; ++frame) {  // the list shown a while, its characters stepping
    Wait(0.25);
    ASSERT_NE(graphics->ReadPixels(), nullptr);
  }
  ChooseEntry(3);
  ASSERT_TRUE(WaitUntilPlaying());
  // Each frame composed as a window shows it (a headless screen draws only when read), 6 s in
  // all: the controls hide meanwhile, and a tap on the picture brings them back.
  for (int frame = 0; frame < 40; ++frame) {
    Wait(0.15);
    ASSERT_NE(graphics->ReadPixels(), nullptr);
  }
  EXPECT_FALSE(Shown("SelectList"));
  TapPicture();
  ASSERT_TRUE(PressBackArrow());
  ASSERT_TRUE(Shown("SelectList"));
  ExpectCardsShown("the list's first frame");
  const Vector2 from{960, ScreenRect(Obj("ListViewport")).center().y};
  Drag(from, {from.x - 301.5f, from.y}, 37.7f);
  ExpectCardsShown("scrolled by part of a pixel");
}

}  // namespace
}  // namespace screens_test
