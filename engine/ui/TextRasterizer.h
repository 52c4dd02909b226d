#pragma once
// TextRasterizer: lays out and rasterises UTF-8 text with a Font, in pixels.
//
// Faces: every character takes the first face of the font that has a glyph for it
// (TTF_GlyphIsProvided32); white space stays with the face of the character before it, so a run
// of Hangul words keeps one face. A character no face has is drawn by the primary face (its
// missing-glyph box). A text that would so mix faces is drawn wholly in the first face that has
// all its characters, when there is one (Latin digits beside Hangul take the Hangul face, so the
// whole text has one weight and one design); only a text no face covers mixes them. Consecutive characters of one face form a run; each run is measured and
// drawn by SDL_ttf, and runs are placed side by side on the primary face's baseline.
//
// Lines: "\n" breaks a line; with a wrap width, lines break at spaces, and a word longer than
// the width is broken between characters. Lines are lineSkip * lineSpacing apart (primary
// face). With a maximum height, lines that do not fit whole are dropped. Invalid UTF-8 bytes
// read as U+FFFD; other control characters are dropped and tabs read as spaces.
//
// The texture is white with the glyph coverage in alpha, so a text's colour is a vertex colour
// and changing it costs no rasterising. Main thread only (SDL_ttf handles live there).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/Font.h"

namespace engine {

enum class TextAlign { Left = 0, Center = 1, Right = 2 };

struct TextSettings {
  int pixelSize = 14;               // pixels per em
  bool bold = false;
  float lineSpacing = 1;            // multiple of the primary face's line skip
  std::optional<int> wrapWidth;     // pixels; none: lines only break at "\n"
  std::optional<int> maxHeight;     // pixels; none: every line is kept
  TextAlign align = TextAlign::Left;  // of each line within the block
  bool operator==(const TextSettings&) const = default;
};

struct TextRun {
  std::string utf8;
  size_t face = 0;  // index into Font::faces()
  int x = 0;        // pixels from the block's left edge
  int width = 0;    // advance in pixels
};

struct TextLine {
  std::vector<TextRun> runs;
  int top = 0;    // pixels from the block's top edge
  int width = 0;  // without trailing spaces
};

struct TextLayout {
  std::vector<TextLine> lines;
  int width = 0;     // pixels: the widest line
  int height = 0;    // pixels: from the first line's top to the last line's bottom
  int ascent = 0;    // pixels from a line's top to its baseline (primary face)
  bool fontMissing = false;  // the primary face could not be opened: nothing is drawn
};

class TextRasterizer {
 public:
  static TextLayout Layout(Font& font, std::string_view utf8, const TextSettings& settings);
  // The layout drawn into a new texture of its size; nullptr for an empty layout.
  static std::shared_ptr<Texture> Rasterize(Font& font, const TextLayout& layout, const TextSettings& settings);
};

}  // namespace engine
