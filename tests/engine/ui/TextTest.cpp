// Text: faces per character (Hangul from NanumGothic), line breaking, placement, rasterising
// only on change, and a missing font.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UIRenderer.h"

using namespace engine;
using ui_test::Layout;
using ui_test::UiWorld;

namespace {

// Both files must be installed at these paths. In the default font DejaVu is face 0 and
// NanumGothic face 1, which the face checks below rely on.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kNanum = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

// A face opened directly with SDL_ttf, for reference renders.
struct DirectFont {
  // SDL_ttf is started here if nothing has done so yet. A file that cannot be opened leaves `font`
  // null, so check it before drawing with it.
  DirectFont(const char* file, int size) {
    if (TTF_WasInit() == 0) {
      TTF_Init();
    }
    font = TTF_OpenFont(file, size);
  }
  ~DirectFont() {
    if (font) {
      TTF_CloseFont(font);
    }
  }
  // Measures in pixels at the opened size, which lets the wrapping test set limits that fit a
  // given string exactly.
  int Width(const char* text) const {
    int w = 0, h = 0;
    TTF_SizeUTF8(font, text, &w, &h);
    return w;
  }
  TTF_Font* font = nullptr;
};

// Reads the top byte of a 32-bit pixel, where SDL_ttf's blended surfaces keep alpha. Positions
// outside the surface count as fully transparent.
uint8_t SurfaceAlpha(SDL_Surface* s, int x, int y) {
  if (x < 0 || y < 0 || x >= s->w || y >= s->h) {
    return 0;
  }
  // The pitch is in bytes and may include padding, so the row is found on a byte pointer before
  // the cast to pixels.
  auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
  return static_cast<uint8_t>(row[x] >> 24);
}

// Pixels where `texture` at (x0 + x, y0 + y) and the reference render of `text` differ by more
// than 8 in coverage, over the reference's area; `ink` counts its covered pixels.
int Mismatches(const Texture& texture, int x0, int y0, TTF_Font* reference, const char* text, int* ink = nullptr) {
  // The text is rendered in white, so the coverage is carried by alpha alone and that is the one
  // channel compared.
  SDL_Surface* direct = TTF_RenderUTF8_Blended(reference, text, SDL_Color{255, 255, 255, 255});
  EXPECT_NE(direct, nullptr);
  // EXPECT_NE does not stop the function, so the null case returns by hand. The -1 fails both
  // kinds of caller check, "equals 0" and "greater than 20".
  if (!direct) {
    return -1;
  }
  int differing = 0;
  int covered = 0;
  for (int y = 0; y < direct->h; ++y) {
    for (int x = 0; x < direct->w; ++x) {
      int expected = SurfaceAlpha(direct, x, y);
      int actual = texture.GetPixel(x0 + x, y0 + y).a;
      covered += expected > 128 ? 1 : 0;
      differing += std::abs(expected - actual) > 8 ? 1 : 0;
    }
  }
  SDL_FreeSurface(direct);
  if (ink) {
    *ink = covered;
  }
  return differing;
}

// Hangul is drawn with NanumGothic (DejaVu has none); a text that mixes it with Latin is drawn
// wholly in NanumGothic, which has both, so its digits and its Hangul have one weight; Latin
// alone stays DejaVu's; and only a text no face covers mixes the faces.
TEST(Text, MixedLatinAndHangulTakeTheOneFaceThatHasBoth) {
  UiWorld world(1920, 1080);  // SDL video for surface conversion
  auto font = Font::Default();
  TextSettings settings;
  settings.pixelSize = 40;
  TextLayout layout = TextRasterizer::Layout(*font, "26.별이 뜨기", settings);
  ASSERT_EQ(layout.lines.size(), 1u);
  const auto& runs = layout.lines[0].runs;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].utf8, "26.별이 뜨기");
  // DejaVu comes first but lacks Hangul, so the whole string goes to face 1 instead of being
  // split.
  EXPECT_EQ(runs[0].face, 1u);

  auto texture = TextRasterizer::Rasterize(*font, layout, settings);
  ASSERT_NE(texture, nullptr);
  // Opened at the same 40 pixels as the settings; at another size the glyphs could not match pixel
  // for pixel.
  DirectFont nanum(kNanum, 40), dejavu(kDejaVu, 40);
  ASSERT_NE(nanum.font, nullptr);
  ASSERT_NE(dejavu.font, nullptr);
  // The row of the texture where the reference's top belongs, found by lining up the baselines.
  // With a line ascent of 37 and a face ascent of 34, say, the reference would start at row 3.
  int nanumTop = layout.ascent - TTF_FontAscent(nanum.font);
  int ink = 0;
  EXPECT_EQ(Mismatches(*texture, 0, nanumTop, nanum.font, "26.별이 뜨기", &ink), 0) << "digits and Hangul are NanumGothic's";
  // Two blank images would also have no mismatches, so the reference must be seen to contain
  // glyphs.
  EXPECT_GT(ink, 150) << "real glyphs have ink";
  EXPECT_GT(Mismatches(*texture, 0, 0, dejavu.font, "26."), 20) << "the digits are not DejaVu's (this tells the two apart)";

  TextLayout latin = TextRasterizer::Layout(*font, "Tovik 26.", settings);
  ASSERT_EQ(latin.lines.size(), 1u);
  ASSERT_EQ(latin.lines[0].runs.size(), 1u);
  EXPECT_EQ(latin.lines[0].runs[0].face, 0u) << "Latin alone is DejaVu's";

  // U+0218 (S with a comma below) is DejaVu's and not NanumGothic's: no face has all of these.
  ASSERT_EQ(TTF_GlyphIsProvided32(nanum.font, 0x218), 0);
  // These two checks confirm that the installed fonts have the coverage this case depends on; with
  // other font files the test stops here instead of failing further down.
  ASSERT_NE(TTF_GlyphIsProvided32(dejavu.font, 0x218), 0);
  TextLayout mixed = TextRasterizer::Layout(*font, "\u0218 토빅", settings);
  ASSERT_EQ(mixed.lines.size(), 1u);
  ASSERT_EQ(mixed.lines[0].runs.size(), 2u);
  EXPECT_EQ(mixed.lines[0].runs[0].face, 0u);
  // The second run starts at the Hangul, so the space before it stays with the first run.
  EXPECT_EQ(mixed.lines[0].runs[1].utf8, "토빅");
  EXPECT_EQ(mixed.lines[0].runs[1].face, 1u);
}

TEST(Text, LinesBreakAtSpacesInsideLongWordsAndAtNewlines) {
  UiWorld world(1920, 1080);
  auto font = Font::Default();
  DirectFont dejavu(kDejaVu, 20);
  // Lays out at 20 pixels, the size `dejavu` measures at, and joins the runs of each line so the
  // result does not depend on how faces split it. The settings are taken by value, so the caller's
  // copy keeps its own size.
  auto lineTexts = [&](const std::string& text, TextSettings settings) {
    settings.pixelSize = 20;
    std::vector<std::string> lines;
    for (const auto& line : TextRasterizer::Layout(*font, text, settings).lines) {
      std::string joined;
      for (const auto& run : line.runs) {
        joined += run.utf8;
      }
      lines.push_back(joined);
    }
    return lines;
  };
  using Lines = std::vector<std::string>;
  TextSettings wrapAtOneTwo;
  wrapAtOneTwo.wrapWidth = dejavu.Width("one two");
  // The limit is exactly the width of "one two", so a line that just fits is kept. The space at
  // the break belongs to neither line.
  EXPECT_EQ(lineTexts("one two three", wrapAtOneTwo), (Lines{"one two", "three"}));
  TextSettings wrapAtFive;
  wrapAtFive.wrapWidth = dejavu.Width("abcde");
  // With no space to break at, the word is cut where the next letter would pass the limit, here
  // after five.
  EXPECT_EQ(lineTexts("abcdefghij", wrapAtFive), (Lines{"abcde", "fghij"}));
  // Two newlines in a row leave an empty line between them, not a single break.
  EXPECT_EQ(lineTexts("a\n\nb", {}), (Lines{"a", "", "b"}));
  EXPECT_EQ(lineTexts("no wrap without a width, however long it gets", {}).size(), 1u);

  TextSettings oneLineHigh;
  oneLineHigh.maxHeight = TTF_FontHeight(dejavu.font);
  EXPECT_EQ(lineTexts("a\nb\nc", oneLineHigh), (Lines{"a"})) << "lines that do not fit are dropped";
  // One line fits at exactly its own height; one pixel less drops even the first line, so the
  // layout can come back with no lines at all.
  oneLineHigh.maxHeight = *oneLineHigh.maxHeight - 1;
  EXPECT_TRUE(lineTexts("a", oneLineHigh).empty());
}

// Finds the text's command by texture identity. A command without a texture is skipped first,
// since a text that has not been rasterised could otherwise match it on null. The result points
// into `commands` and is lost when that vector is reassigned.
const DrawCommand* CommandOf(const std::vector<DrawCommand>& commands, const Text& text) {
  for (const auto& command : commands) {
    if (command.texture && command.texture == text.rasterTexture()) {
      return &command;
    }
  }
  return nullptr;
}

TEST(Text, RasterisesAtScreenSizeOnWholePixelsAndOnlyWhenSomethingThatMattersChanges) {
  UiWorld world(1280, 720);  // canvas scale 2/3
  auto& canvas = world.MakeCanvas();
  // At scale 2/3 the position is 8.67 and 4.67 pixels, so the whole-pixel checks below exercise
  // the rounding.
  auto& text = world.MakeRect("title", canvas, {.size = {900, 200}, .position = {13, 7}}).AddComponent<Text>();
  text.SetText("Hello 토빅");
  text.SetFontSize(30);

  auto commands = UIRenderer::Compose();
  const DrawCommand* command = CommandOf(commands, text);
  ASSERT_NE(command, nullptr);
  // The texture has DejaVu's line height even though a string mixing Latin and Hangul is drawn
  // with the other face.
  DirectFont at20(kDejaVu, 20);
  EXPECT_EQ(command->texture->height(), TTF_FontHeight(at20.font)) << "30 canvas units are 20 pixels here";
  Vector2 bottomLeft = command->corners[0].position, topRight = command->corners[2].position;
  EXPECT_EQ(bottomLeft.x, std::round(bottomLeft.x));
  EXPECT_EQ(bottomLeft.y, std::round(bottomLeft.y));
  EXPECT_NEAR(topRight.x - bottomLeft.x, command->texture->width(), 1e-3) << "one texel per pixel";
  EXPECT_NEAR(topRight.y - bottomLeft.y, command->texture->height(), 1e-3);
  EXPECT_EQ(text.rasterCount(), 1);

  // The count must hold through two more frames, one with nothing changed and one with a new
  // colour.
  UIRenderer::Compose();
  text.SetColor({1, 0, 0, 1});
  commands = UIRenderer::Compose();
  EXPECT_EQ(text.rasterCount(), 1) << "neither a new frame nor a colour re-rasterises";
  // The colour travels in the command's corners and not in the texture, which is why changing it
  // needs no new raster. The command is looked up again because `commands` was replaced.
  EXPECT_EQ(CommandOf(commands, text)->corners[0].color, Color(1, 0, 0, 1));

  text.SetText("Hello 토빅!");
  UIRenderer::Compose();
  EXPECT_EQ(text.rasterCount(), 2);

  // At 1920 x 1080 the scale is 1, so the same 30 units now need 30 pixels instead of 20.
  auto larger = Graphics::Create({.width = 1920, .height = 1080, .backend = GraphicsBackend::Headless});
  commands = UIRenderer::Compose();
  EXPECT_EQ(text.rasterCount(), 3) << "a new screen scale re-rasterises";
  DirectFont at30(kDejaVu, 30);
  EXPECT_EQ(CommandOf(commands, text)->texture->height(), TTF_FontHeight(at30.font));
}

TEST(Text, AlignmentPlacesTheBlockInTheRectangle) {
  UiWorld world(1920, 1080);
  auto& canvas = world.MakeCanvas();
  auto& text = world.MakeRect("label", canvas, {.size = {400, 200}}).AddComponent<Text>();
  text.SetText("EP.14");
  text.SetFontSize(24);
  struct Case {
    TextAnchor anchor;
    float columnFraction, rowFraction;  // where the block sits in the free space: 0 left/top
  };
  for (const Case& c : {Case{TextAnchor::UpperLeft, 0, 0}, Case{TextAnchor::MiddleCenter, 0.5f, 0.5f},
                        Case{TextAnchor::LowerRight, 1, 1}, Case{TextAnchor::UpperRight, 1, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    text.SetAlignment(c.anchor);
    auto commands = UIRenderer::Compose();
    const DrawCommand* command = CommandOf(commands, text);
    ASSERT_NE(command, nullptr);
    // The block's size is read from the texture, so the expected position does not depend on the
    // font's exact metrics.
    float width = static_cast<float>(command->texture->width());
    float height = static_cast<float>(command->texture->height());
    // The 400 x 200 rectangle is centred at (960, 540) with scale 1, so its left edge is 960 - 200
    // = 760 and its top edge 540 + 100 = 640. Y runs upwards, so moving down the free space
    // subtracts.
    float left = 760 + (400 - width) * c.columnFraction;
    float top = 640 - (200 - height) * c.rowFraction;
    // Corner 1 is the top left. Snapping to whole pixels can move the block by half a pixel, hence
    // the 0.51.
    EXPECT_NEAR(command->corners[1].position.x, left, 0.51);
    EXPECT_NEAR(command->corners[1].position.y, top, 0.51);
  }
}

TEST(Text, AMissingFontIsLoggedOnceAndDrawsNothing) {
  UiWorld world(1920, 1080);
  auto& canvas = world.MakeCanvas();
  auto missing = Font::Create({FontFace{"/nonexistent/Missing.ttf", {}}});
  LogCapture log;
  // Two texts share one font and are composed twice, so a message per text or per frame would push
  // the count above one.
  for (const char* name : {"a", "b"}) {
    auto& text = world.MakeRect(name, canvas).AddComponent<Text>();
    text.SetFont(missing);
    text.SetText("anything");
  }
  // The canvas holds nothing but these two texts, so an empty list means neither produced a
  // command.
  EXPECT_TRUE(UIRenderer::Compose().empty());
  EXPECT_TRUE(UIRenderer::Compose().empty());
  auto entries = log.Entries();
  // Counts by level and prefix, so other log entries and the rest of the message do not matter.
  long opened = std::count_if(entries.begin(), entries.end(), [](const LogEntry& e) {
    return e.level == LogLevel::Error && e.text.starts_with("Font: cannot open /nonexistent/Missing.ttf");
  });
  EXPECT_EQ(opened, 1);
}

}  // namespace
