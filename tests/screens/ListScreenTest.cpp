// The list screen on its own: the header fitted to wide screens, the entries' labels, the scroll
// indicator and the characters' animation.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Graphics.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "screens/ModifyScreenRate.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

constexpr Vector3 kHeaderAt{500, 500, 3};

// A runtime on a headless screen of the given size with one list screen built on it.
struct ListScreen {
  ListScreen(int width, int height)
      : graphics(engine::Graphics::Create({.width = width, .height = height, .backend = engine::GraphicsBackend::Headless})) {
    engine::BuildScope scope;
    SceneObject& root = SceneObject::Create("ListScreen");
    list = &root.AddComponent<UXUI::ModifyScreenRate>();
    for (auto* field : {&list->logo, &list->red, &list->yellow}) {
      SceneObject& object = SceneObject::Create("Header");
      object.transform().SetPosition(kHeaderAt);
      object.transform().SetLocalScale({0.5f, 0.5f, 1});  // shows whether the fit touched it
      *field = object;
    }
    list->img_red = SceneObject::Create("RedImage").AddComponent<engine::Image>();
    list->img_yellow = SceneObject::Create("YellowImage").AddComponent<engine::Image>();
    for (const char* name : {"red 0", "red 1", "yellow 0", "yellow 1"}) {
      auto sprite = engine::Sprite::Create(engine::Texture::Create(2, 2), engine::Rect(0, 0, 2, 2), {0.5f, 0.5f});
      sprite->name = name;
      list->char_Sprite.push_back(sprite);
    }
    SceneObject& content = SceneObject::Create("Content");
    content.transform().SetPosition({300.7f, 0, 0});
    SceneObject& indicator = SceneObject::Create("SmallScroll");
    indicator.transform().SetPosition({50.9f, 20, 1});
    list->objContent = content;
    list->smallScroll = indicator;
    for (size_t number = 0; number < list->objList.size(); ++number) {
      SceneObject& entry = SceneObject::Create("Entry" + std::to_string(number));
      for (const char* child : {"title_1", "title_2", "text_vod"}) {
        SceneObject::Create(child).transform().SetParent(&entry.transform());
        entry.transform().Find(child)->sceneObject().AddComponent<engine::Text>();
      }
      SceneObject::Create("play").transform().SetParent(&entry.transform());
      list->objList[number] = entry;
    }
  }

  engine::Text& Child(int number, const char* name) {
    return *list->objList[static_cast<size_t>(number)]->transform().Find(name)->GetComponent<engine::Text>();
  }
  // The screen becomes `width` x `height` pixels; one frame sees it.
  void Resize(int width, int height) {
    graphics.reset();
    graphics = engine::Graphics::Create({.width = width, .height = height, .backend = engine::GraphicsBackend::Headless});
    runtime.Step(0.1);
  }
  static std::string SpriteOf(const engine::Ref<engine::Image>& image) {
    return image->sprite() ? image->sprite()->name : "";
  }

  engine::Runtime runtime{engine::Runtime::Options{.manualClock = true}};
  std::unique_ptr<engine::Graphics> graphics;
  UXUI::ModifyScreenRate* list = nullptr;
};

struct HeaderCase {
  int width, height;
  float scale;                // 0.5: untouched
  float logoX, sideX, dropY;  // moves in world units; the red character moves -sideX
};

constexpr HeaderCase kHeaderCases[] = {{2160, 1080, 0.8f, -20, 20, -80}, {2340, 1080, 0.72f, -28, 30, -90},
                                       {1920, 1080, 1, 0, 0, 0},          {1280, 800, 0.5f, 0, 0, 0},
                                       {2000, 1200, 0.5f, 0, 0, 0}};

void ExpectHeaderFitted(const ListScreen& screen, const HeaderCase& c, const std::string& when) {
  auto& logo = screen.list->logo->transform();
  auto& red = screen.list->red->transform();
  auto& yellow = screen.list->yellow->transform();
  for (auto* header : {&logo, &red, &yellow}) {
    EXPECT_FLOAT_EQ(header->localScale().x, c.scale) << when;
    EXPECT_FLOAT_EQ(header->localScale().y, c.scale) << when;
    EXPECT_FLOAT_EQ(header->position().z, kHeaderAt.z) << when;
    EXPECT_NEAR(header->position().y - kHeaderAt.y, c.dropY, 1e-3) << when;
  }
  EXPECT_NEAR(logo.position().x - kHeaderAt.x, c.logoX, 1e-3) << when;
  EXPECT_NEAR(red.position().x - kHeaderAt.x, -c.sideX, 1e-3) << when;
  EXPECT_NEAR(yellow.position().x - kHeaderAt.x, c.sideX, 1e-3) << when;
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

TEST(ListScreenTest, TheHeaderShrinksDropsAndSpreadsOnWideScreensOnly) {
  for (const HeaderCase& c : kHeaderCases) {
    ListScreen screen(c.width, c.height);
    ExpectHeaderFitted(screen, c, SizeText(c.width, c.height));
  }
}

// A window resized after the list was made: the header is fitted to the new size from its own
// layout, not on top of the fit for the old one.
TEST(ListScreenTest, AResizedScreenFitsTheHeaderAgainAsIfMadeOnIt) {
  for (const HeaderCase& c : kHeaderCases) {
    for (auto [width, height] : {std::pair{2340, 1080}, std::pair{1280, 800}}) {
      ListScreen screen(width, height);
      screen.Resize(c.width, c.height);
      ExpectHeaderFitted(screen, c, SizeText(width, height) + " resized to " + SizeText(c.width, c.height));
    }
  }
}

TEST(ListScreenTest, EntriesAreLabelledAndTheIndicatorAndCharactersMove) {
  ListScreen screen(1920, 1080);
  UXUI::ModifyScreenRate* list = screen.list;
  EXPECT_EQ(UXUI::ModifyScreenRate::Instance(), list);
  for (int number = 0; number < 15; ++number) {
    int titleSize = number == 7 ? 11 : (number == 14 ? 12 : 13);
    EXPECT_EQ(screen.Child(number, "title_2").fontSize(), titleSize) << number;
    EXPECT_EQ(screen.Child(number, "text_vod").fontSize(), 12) << number;
    EXPECT_FALSE(list->objList[static_cast<size_t>(number)]->transform().Find("play")->sceneObject().activeSelf());
  }
  EXPECT_EQ(screen.Child(0, "title_1").text(), "Tovik Moor");
  EXPECT_EQ(screen.Child(0, "text_vod").text(), "EP.00");
  EXPECT_EQ(screen.Child(5, "text_vod").text(), "EP.18");
  EXPECT_EQ(screen.Child(5, "title_2").text(), "RAINDROP DRUMS");
  EXPECT_EQ(screen.Child(14, "title_1").text(), "Tovik Moor Movie");
  EXPECT_EQ(screen.Child(14, "text_vod").text(), "MOVIE");

  // The content scrolls 100 units to the left: the indicator goes 43 to the right.
  EXPECT_FLOAT_EQ(list->conPosX, 300);
  EXPECT_FLOAT_EQ(list->barPosX, 50);
  list->objContent->transform().SetPosition({200.7f, 0, 0});
  screen.runtime.Step(0.1);
  EXPECT_NEAR(list->smallScroll->transform().position().x, 93, 1e-3);
  EXPECT_FLOAT_EQ(list->smallScroll->transform().position().y, 20);

  // Frames change every half second, the first to frames 1 and 3.
  screen.runtime.StepFrames(2, 0.1);  // 0.3 s
  EXPECT_EQ(ListScreen::SpriteOf(list->img_red), "");
  screen.runtime.StepFrames(3, 0.1);  // 0.6 s
  EXPECT_EQ(ListScreen::SpriteOf(list->img_red), "red 1");
  EXPECT_EQ(ListScreen::SpriteOf(list->img_yellow), "yellow 1");
  screen.runtime.StepFrames(6, 0.1);  // 1.2 s
  EXPECT_EQ(ListScreen::SpriteOf(list->img_red), "red 0");
  EXPECT_EQ(ListScreen::SpriteOf(list->img_yellow), "yellow 0");
}

}  // namespace
