// Main-thread cost of the UI per frame on a 1080p canvas shaped like the episode list: 15 cards
// (a thumbnail and two texts each) in a scrolling content row, a header with a logo, two
// characters and a title, top and bottom bars and a scroll indicator. Every frame the content
// scrolls by two canvas units and every 30th frame one card's label changes, so each frame's
// list differs and Graphics draws it. Prints the median and the maximum of composing, of
// submitting into a headless Graphics and reading the frame back (a headless frame is drawn
// when it is read: this is the software drawing of the frame, plus one copy) and of both; the UI's
// target is a median compose of at most 2 ms.
//
//   bench_compose_episode_list [FRAMES]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Graphics.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRenderer.h"

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock cannot jump when the system time is set, and the double count keeps fractions
// of a millisecond.
double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The green channel rises by one per row modulo 256, so the sprite is not of one colour: from 250,
// row 5 holds 255 and row 6 wraps to 0. The alpha passed in is ignored; every pixel is written
// with 255.
std::shared_ptr<Sprite> SolidSprite(int width, int height, Color32 colour) {
  auto texture = Texture::Create(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      texture->SetPixel(x, y, Color32{colour.r, static_cast<uint8_t>((colour.g + y) & 255), colour.b, 255});
    }
  }
  return Sprite::Create(texture, Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), {0.5f, 0.5f});
}

// Parents the object before its rect is set up, then returns the new component so that Build can
// keep the content row's rect for scrolling.
RectTransform& Place(SceneObject& object, SceneObject& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                     Vector2 size, Vector2 position) {
  object.transform().SetParent(&parent.transform(), false);
  auto& rect = object.AddComponent<RectTransform>();
  rect.SetAnchorMin(anchorMin);
  rect.SetAnchorMax(anchorMax);
  rect.SetPivot(pivot);
  rect.SetSizeDelta(size);
  rect.SetAnchoredPosition(position);
  return rect;
}

// Takes the sprite by shared pointer, so several images can share one texture, as the 15 cards do.
Image& AddImage(const std::string& name, SceneObject& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                Vector2 size, Vector2 position, std::shared_ptr<Sprite> sprite) {
  auto& object = SceneObject::Create(name);
  Place(object, parent, anchorMin, anchorMax, pivot, size, position);
  auto& image = object.AddComponent<Image>();
  image.SetSprite(std::move(sprite));
  return image;
}

// Anchors and pivot are all the centre, so the position is an offset from the parent's middle;
// AddImage leaves that choice to its caller.
Text& AddText(const std::string& name, SceneObject& parent, Vector2 position, Vector2 size, std::string content,
              int fontSize) {
  auto& object = SceneObject::Create(name);
  Vector2 centre{0.5f, 0.5f};
  Place(object, parent, centre, centre, centre, size, position);
  auto& text = object.AddComponent<Text>();
  text.SetText(std::move(content));
  text.SetFontSize(fontSize);
  text.SetAlignment(TextAnchor::MiddleCenter);
  return text;
}

// The parts of the scene the frame loop changes. The pointers own nothing and hold only while the
// scene's objects exist.
struct EpisodeList {
  RectTransform* content = nullptr;
  // The second text of each card, in card order; the first texts are never changed and so are not
  // kept.
  std::vector<Text*> labels;
};

EpisodeList Build() {
  EpisodeList list;
  auto& canvas = SceneObject::Create("Canvas");
  canvas.AddComponent<Canvas>();
  Vector2 centre{0.5f, 0.5f};
  AddImage("background", canvas, {0, 0}, {1, 1}, centre, {0, 0}, {0, 0}, SolidSprite(64, 64, {30, 60, 120, 255}));
  AddImage("TopUI", canvas, {0, 1}, {1, 1}, {0.5f, 1}, {0, 140}, {0, 0}, SolidSprite(256, 32, {240, 180, 40, 255}));
  AddImage("BottomUI", canvas, {0, 0}, {1, 0}, {0.5f, 0}, {0, 120}, {0, 0}, SolidSprite(256, 32, {240, 120, 40, 255}));
  AddImage("logo", canvas, centre, centre, centre, {520, 200}, {0, 330}, SolidSprite(260, 100, {250, 250, 250, 255}));
  AddImage("red", canvas, centre, centre, centre, {180, 220}, {-420, 320}, SolidSprite(90, 110, {220, 40, 40, 255}));
  AddImage("yellow", canvas, centre, centre, centre, {180, 220}, {420, 320}, SolidSprite(90, 110, {240, 220, 40, 255}));
  AddText("header", canvas, {0, 200}, {1200, 80}, "Tovik Moor 토빅 무어", 56);

  auto& content = SceneObject::Create("objContent");
  // The row is 15 * 420 = 6300 units wide and starts at x = 60, which the frame loop then lowers.
  list.content = &Place(content, canvas, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {15 * 420, 480}, {60, -90});
  // Made once outside the loop, so all the cards refer to the same sprite.
  auto thumbnail = SolidSprite(320, 180, {90, 140, 200, 255});
  for (int n = 0; n < 15; ++n) {
    // Cards are 380 wide and start 420 apart, which leaves a gap of 40: card 1 covers 420 to 800
    // and card 2 starts at 840.
    auto& card = AddImage("entry" + std::to_string(n), content, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {380, 460},
                          {static_cast<float>(n * 420), 0}, thumbnail);
    AddText("title_1", card.sceneObject(), {0, -150}, {360, 50}, n == 14 ? "Tovik Moor Movie" : "Tovik Moor", 30);
    // The numbers run from EP.13 on the first card to EP.27 on the last.
    list.labels.push_back(&AddText("title_2", card.sceneObject(), {0, -200}, {360, 50},
                                   "EP." + std::to_string(n + 13) + " 토빅의 모험", 26));
  }
  AddImage("smallScroll", canvas, {0.5f, 0}, {0.5f, 0}, centre, {120, 16}, {-300, 150},
           SolidSprite(16, 4, {255, 255, 255, 255}));
  return list;
}

// Keeps every sample and works out the statistics only when asked, so no sorting falls between the
// timed spans.
struct Figures {
  std::vector<double> samples;
  void Add(double ms) { samples.push_back(ms); }
  // Sorts a copy, so the samples stay in frame order. An even count gives the upper of the two
  // middle values: with 300 samples, index 150. No samples give 0.
  double Median() {
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
  }
  double Max() const { return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end()); }
};

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number becomes 0 and is refused below along with negative counts.
  int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  if (frames < 1) {
    std::fprintf(stderr, "usage: %s [FRAMES]\n", argv[0]);
    return 2;
  }
  // The loops below never run a runtime frame; they change the scene and call Compose directly, so
  // only the UI's work is timed.
  Runtime runtime(Runtime::Options{.manualClock = true});
  auto graphics = Graphics::Create({.width = 1920, .height = 1080, .backend = GraphicsBackend::Headless});
  EpisodeList list = Build();

  // Timed apart and left out of the figures below, since its one-time text work would otherwise
  // set the maximum. It reads no pixels back, so it is not comparable with compose + draw.
  auto first = Clock::now();
  graphics->Submit(UIRenderer::Compose(), Color::Black());
  double firstMs = MillisecondsSince(first);

  Figures compose, submit, total;
  size_t commands = 0;
  for (int frame = 0; frame < frames; ++frame) {
    // The scene is changed before the timer starts. Over the default 300 frames x goes from 60 to
    // -540.
    Vector2 at = list.content->anchoredPosition();
    list.content->SetAnchoredPosition({at.x - 2, at.y});
    // Walks through the cards in turn: frame 60 changes label 2, and frame 450 comes round to
    // label 0 again. The frame number in the text makes each string a new one.
    if (frame % 30 == 0) {
      list.labels[static_cast<size_t>(frame / 30) % list.labels.size()]->SetText("EP." + std::to_string(frame) + " 다시");
    }
    auto start = Clock::now();
    std::vector<DrawCommand> drawList = UIRenderer::Compose();
    double composeMs = MillisecondsSince(start);
    // Counted before the list is moved into Submit; the last frame's count is the one printed.
    commands = drawList.size();
    auto submitStart = Clock::now();
    graphics->Submit(std::move(drawList), Color::Black());
    // The picture is thrown away; the call is here to make the drawing happen inside the timed
    // span.
    graphics->ReadPixels();
    double submitMs = MillisecondsSince(submitStart);
    compose.Add(composeMs);
    submit.Add(submitMs);
    // Added up per frame, so the median printed for the total need not equal the sum of the two
    // other medians.
    total.Add(composeMs + submitMs);
  }

  // Nothing in the scene changes from here on, so each list should equal the one submitted before
  // it. The count is 60 whatever FRAMES is, and no pixels are read back.
  Figures still;
  for (int frame = 0; frame < 60; ++frame) {
    auto start = Clock::now();
    graphics->Submit(UIRenderer::Compose(), Color::Black());
    still.Add(MillisecondsSince(start));
  }

  std::printf("episode list, 1920x1080 headless, %zu draw commands, %d frames\n", commands, frames);
  std::printf("first frame (rasterises every text): %.3f ms\n", firstMs);
  std::printf("compose            median %.3f ms  max %.3f ms  (target: median <= 2 ms)\n", compose.Median(), compose.Max());
  std::printf("draw (software)    median %.3f ms  max %.3f ms\n", submit.Median(), submit.Max());
  std::printf("compose + draw     median %.3f ms  max %.3f ms\n", total.Median(), total.Max());
  std::printf("unchanged frame    median %.3f ms  max %.3f ms  (compose; Submit skips an equal list)\n", still.Median(),
              still.Max());
  return 0;
}
