/*
 * Lays text out as positioned runs and draws them into the alpha channel of a white texture.
 * Layout decodes the characters, gives each a font face, breaks paragraphs into lines and then
 * places them; Rasterize renders each run where the layout put it. Both calls need the same font
 * and settings, because the positions are measured in pixels at that size and weight.
 */
#include "engine/ui/TextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Utf8.h"

namespace engine {

namespace {

// A decoded character and the index of the face that draws it.
struct Glyph {
  char32_t codepoint;
  size_t face;
};

// The ideographic space U+3000 and the no-break space U+00A0 count as plain spaces.
bool IsSpace(char32_t c) { return c == U' ' || c == 0x3000 || c == 0xA0; }

// The handles of one layout pass and the measuring built on them.
class Shaper {
 public:
  // Keeps references, so the font and settings must outlive the shaper.
  Shaper(Font& font, const TextSettings& settings) : _font(font), _settings(settings) {
    _handles.resize(font.faces().size(), nullptr);
    _tried.resize(font.faces().size(), false);
  }

  TTF_Font* Handle(size_t face) {
    // A null handle is remembered too, so a face that fails is requested once per pass.
    if (!_tried[face]) {
      _tried[face] = true;
      _handles[face] = _font.Handle(face, _settings.bold, _settings.pixelSize);
    }
    return _handles[face];
  }

  bool Provides(size_t face, char32_t c) {
    TTF_Font* handle = Handle(face);
    return handle && TTF_GlyphIsProvided32(handle, static_cast<Uint32>(c)) != 0;
  }

  size_t FaceFor(char32_t c, const Glyph* previous) {
    // A space stays in the preceding character's face when it can, so it does not split a run in
    // two.
    if (IsSpace(c) && previous && Provides(previous->face, c)) {
      return previous->face;
    }
    for (size_t face = 0; face < _handles.size(); ++face) {
      if (Provides(face, c)) {
        return face;
      }
    }
    return 0;  // the primary face draws its missing-glyph box
  }

  int RunWidth(size_t face, const std::string& utf8) {
    int width = 0;
    int height = 0;
    TTF_Font* handle = Handle(face);
    if (!handle || utf8.empty() || TTF_SizeUTF8(handle, utf8.c_str(), &width, &height) != 0) {
      return 0;
    }
    return width;
  }

  // Each stretch of one face is measured as a whole string, so kerning within it counts. Runs
  // follow one another: widths 30 and 12 start at 0 and 30.
  std::vector<TextRun> Runs(const Glyph* begin, const Glyph* end) {
    std::vector<TextRun> runs;
    int x = 0;
    for (const Glyph* g = begin; g != end;) {
      TextRun run;
      run.face = g->face;
      for (; g != end && g->face == run.face; ++g) {
        Utf8::Append(run.utf8, g->codepoint);
      }
      run.x = x;
      run.width = RunWidth(run.face, run.utf8);
      x += run.width;
      runs.push_back(std::move(run));
    }
    return runs;
  }

  int Width(const Glyph* begin, const Glyph* end) {
    int width = 0;
    for (const TextRun& run : Runs(begin, end)) {
      width += run.width;
    }
    return width;
  }

 private:
  Font& _font;
  const TextSettings& _settings;
  std::vector<TTF_Font*> _handles;
  std::vector<bool> _tried;
};

// Trailing spaces are left out of a line's width, so right-aligned text ends at its last visible
// character.
const Glyph* TrimEnd(const Glyph* begin, const Glyph* end) {
  while (end != begin && IsSpace((end - 1)->codepoint)) {
    --end;
  }
  return end;
}

// The longest prefix of [begin, end) that fits `width`, at least one character.
const Glyph* FittingPrefix(Shaper& shaper, const Glyph* begin, const Glyph* end, int width) {
  // The range must not be empty. Taking at least one character lets BreakParagraph advance even
  // when the width is tiny.
  const Glyph* low = begin + 1;  // always fits
  const Glyph* high = end;
  while (low < high) {
    // Rounds up so that mid is above low; rounding down would loop forever once high is low + 1.
    const Glyph* mid = low + (high - low + 1) / 2;
    if (shaper.Width(begin, mid) <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

using Range = std::pair<const Glyph*, const Glyph*>;

// Greedy line breaking of one paragraph at spaces, and inside words that alone are too wide.
std::vector<Range> BreakParagraph(Shaper& shaper, const Glyph* begin, const Glyph* end, std::optional<int> wrap) {
  // An empty paragraph still gives one empty range, which keeps blank lines.
  if (!wrap || begin == end) {
    return {{begin, end}};
  }
  std::vector<Range> lines;
  const Glyph* lineStart = begin;
  const Glyph* i = begin;
  while (i != end) {
    const Glyph* wordEnd = i;
    while (wordEnd != end && !IsSpace(wordEnd->codepoint)) {
      ++wordEnd;
    }
    const Glyph* spaceEnd = wordEnd;
    while (spaceEnd != end && IsSpace(spaceEnd->codepoint)) {
      ++spaceEnd;
    }
    // Measured up to the word's end without the spaces after it, so those never push the word to
    // the next line.
    bool fits = shaper.Width(lineStart, wordEnd) <= *wrap;
    if (fits) {
      i = spaceEnd;
    } else if (lineStart == i && wordEnd != i) {
      // The word is alone on its line and still too wide: cut it, and carry on with the rest as a
      // new line.
      const Glyph* cut = FittingPrefix(shaper, i, wordEnd, *wrap);
      lines.push_back({lineStart, cut});
      lineStart = i = cut;
    } else if (lineStart == i) {
      i = spaceEnd;  // only spaces: they hang at the end of the line
    } else {
      // Ends the line before this word and leaves i in place, so the word is measured again on the
      // new line. With 40 wide words, 10 wide spaces and a limit of 100, two words take 90 and the
      // third would reach 140.
      lines.push_back({lineStart, i});
      lineStart = i;
    }
  }
  if (lineStart != end || lines.empty()) {
    lines.push_back({lineStart, end});
  }
  return lines;
}

// A text that needs more than one face is drawn wholly in the first face that has every one of
// its characters, when one has: mixed faces give mixed weights and heights ("26." in the Latin
// face beside Hangul in another).
void UseOneFace(Shaper& shaper, std::vector<Glyph>& glyphs, size_t faces) {
  auto drawn = [](const Glyph& g) { return g.codepoint != U'\n'; };
  auto first = std::find_if(glyphs.begin(), glyphs.end(), drawn);
  bool mixed = first != glyphs.end() &&
               std::any_of(first, glyphs.end(), [&](const Glyph& g) { return drawn(g) && g.face != first->face; });
  if (!mixed) {
    return;
  }
  // When no face has every character, the face chosen for each one stays.
  for (size_t face = 0; face < faces; ++face) {
    if (std::all_of(glyphs.begin(), glyphs.end(), [&](const Glyph& g) { return !drawn(g) || shaper.Provides(face, g.codepoint); })) {
      for (Glyph& g : glyphs) {
        g.face = drawn(g) ? face : 0;
      }
      return;
    }
  }
}

std::vector<Glyph> AssignFaces(Shaper& shaper, std::string_view utf8) {
  std::vector<Glyph> glyphs;
  for (char32_t c : Utf8::Decode(utf8)) {
    if (c == U'\t') {
      c = U' ';
    }
    // Drops control characters, carriage return included, so CR LF counts as one line break.
    if (c != U'\n' && (c < 0x20 || c == 0x7F)) {
      continue;
    }
    const Glyph* previous = glyphs.empty() || glyphs.back().codepoint == U'\n' ? nullptr : &glyphs.back();
    size_t face = c == U'\n' ? 0 : shaper.FaceFor(c, previous);
    glyphs.push_back({c, face});
  }
  return glyphs;
}

// In a block of 100, a line of 60 is moved by 20 when centred and 40 when right-aligned.
int AlignOffset(TextAlign align, int blockWidth, int lineWidth) {
  switch (align) {
    case TextAlign::Center:
      return (blockWidth - lineWidth) / 2;
    case TextAlign::Right:
      return blockWidth - lineWidth;
    case TextAlign::Left:
      break;
  }
  return 0;
}

void PlaceLines(TextLayout& layout, TTF_Font* primary, const TextSettings& settings) {
  int fontHeight = TTF_FontHeight(primary);
  int pitch = static_cast<int>(std::lround(TTF_FontLineSkip(primary) * std::max(0.0f, settings.lineSpacing)));
  layout.ascent = TTF_FontAscent(primary);
  size_t kept = 0;
  for (auto& line : layout.lines) {
    line.top = static_cast<int>(kept) * pitch;
    // Lines are kept whole or dropped: with font height 20, pitch 24 and a limit of 50, the second
    // ends at 44 and stays, the third would end at 68. Even the first goes if it is too tall.
    if (settings.maxHeight && line.top + fontHeight > *settings.maxHeight) {
      break;
    }
    ++kept;
  }
  layout.lines.resize(kept);
  layout.width = 0;
  // Measured after the cut, so dropped lines do not widen the block. The alignment offsets below
  // need this final width.
  for (const auto& line : layout.lines) {
    layout.width = std::max(layout.width, line.width);
  }
  layout.height = kept == 0 ? 0 : layout.lines.back().top + fontHeight;
  for (auto& line : layout.lines) {
    int offset = AlignOffset(settings.align, layout.width, line.width);
    for (auto& run : line.runs) {
      run.x += offset;
    }
  }
}

// Blends one white-on-transparent SDL_ttf surface's coverage into the RGBA store.
void BlendCoverage(SDL_Surface* surface, int x0, int y0, Texture& target) {
  // In this format alpha is the top byte of each 32-bit pixel, which the shift below relies on.
  SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? surface
                          : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) {
    return;
  }
  std::span<uint8_t> store = target.rawPixels();
  const int width = target.width();
  const int height = target.height();
  for (int y = 0; y < argb->h; ++y) {
    int ty = y0 + y;
    // Pixels outside the texture are skipped, as when its size was capped at kMaxSize.
    if (ty < 0 || ty >= height) {
      continue;
    }
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) {
      int tx = x0 + x;
      uint32_t alpha = row[x] >> 24;
      if (tx < 0 || tx >= width || alpha == 0) {
        continue;
      }
      uint8_t& dst = store[(static_cast<size_t>(ty) * static_cast<size_t>(width) + static_cast<size_t>(tx)) * 4 + 3];
      // Overlapping coverage adds up without passing 255: 128 over 100 gives 128 + 100 * 127 / 255
      // = 177.
      dst = static_cast<uint8_t>(alpha + dst * (255 - alpha) / 255);
    }
  }
  // Frees only the converted copy; the caller frees its own surface.
  if (argb != surface) {
    SDL_FreeSurface(argb);
  }
}

}  // namespace

TextLayout TextRasterizer::Layout(Font& font, std::string_view utf8, const TextSettings& settings) {
  TextLayout layout;
  font.TrimCache();
  Shaper shaper(font, settings);
  TTF_Font* primary = font.faces().empty() ? nullptr : shaper.Handle(0);
  // PlaceLines takes its line metrics from the primary face, so nothing can be laid out without
  // it.
  if (!primary) {
    layout.fontMissing = true;
    return layout;
  }
  std::vector<Glyph> glyphs = AssignFaces(shaper, utf8);
  UseOneFace(shaper, glyphs, font.faces().size());
  const Glyph* begin = glyphs.data();
  const Glyph* end = begin + glyphs.size();
  const Glyph* paragraph = begin;
  // Runs one step past the last character to close the final paragraph, so a trailing newline adds
  // an empty line.
  for (const Glyph* g = begin;; ++g) {
    if (g != end && g->codepoint != U'\n') {
      continue;
    }
    for (auto [lineBegin, lineEnd] : BreakParagraph(shaper, paragraph, g, settings.wrapWidth)) {
      TextLine line;
      line.runs = shaper.Runs(lineBegin, TrimEnd(lineBegin, lineEnd));
      line.width = line.runs.empty() ? 0 : line.runs.back().x + line.runs.back().width;
      layout.lines.push_back(std::move(line));
    }
    if (g == end) {
      break;
    }
    paragraph = g + 1;
  }
  PlaceLines(layout, primary, settings);
  return layout;
}

std::shared_ptr<Texture> TextRasterizer::Rasterize(Font& font, const TextLayout& layout, const TextSettings& settings) {
  // Text made only of spaces has width 0 and ends here without a texture.
  if (layout.width <= 0 || layout.height <= 0) {
    return nullptr;
  }
  auto texture = Texture::Create(std::min(layout.width, Texture::kMaxSize), std::min(layout.height, Texture::kMaxSize));
  if (!texture) {
    return nullptr;
  }
  // White everywhere, so that filtering at glyph edges never darkens the colour.
  std::span<uint8_t> store = texture->rawPixels();
  for (size_t i = 0; i < store.size(); i += 4) {
    store[i] = store[i + 1] = store[i + 2] = 255;
  }
  const SDL_Color white{255, 255, 255, 255};
  for (const TextLine& line : layout.lines) {
    for (const TextRun& run : line.runs) {
      TTF_Font* handle = font.Handle(run.face, settings.bold, settings.pixelSize);
      if (!handle) {
        continue;
      }
      SDL_Surface* surface = TTF_RenderUTF8_Blended(handle, run.utf8.c_str(), white);
      if (!surface) {
        continue;
      }
      // Lines up the baselines of different faces: with a primary ascent of 18 and a run's ascent
      // of 15, the run is drawn 3 pixels lower.
      BlendCoverage(surface, run.x, line.top + layout.ascent - TTF_FontAscent(handle), *texture);
      SDL_FreeSurface(surface);
    }
  }
  texture->Apply();
  return texture;
}

}  // namespace engine
