#pragma once
// Text: UTF-8 text drawn in its rectangle. The font size is in canvas units; the text is
// rasterised at the size it appears on the screen (font size * the canvas scale and the scales
// above), so it stays sharp at any window size, and it is rasterised again only when the
// content, the size, the style, the wrapping or that pixel scale change (a colour change does
// not). Latin comes from DejaVu Sans and Hangul from NanumGothic by default (Font.h); a text
// whose font is missing draws nothing.
//
// Layout: lines wrap at the rectangle's width unless horizontalOverflow is Overflow; with
// verticalOverflow Truncate, lines that do not fit the rectangle's height are dropped. The
// block of lines is placed by the alignment (nine positions) and each line is aligned the same
// way horizontally. An unrotated text is placed on whole screen pixels. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextRasterizer.h"

namespace engine {

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };
enum class FontStyle { Normal = 0, Bold = 1 };

class Text : public Graphic {
 public:
  ENGINE_CLONEABLE(Text)

  const std::string& text() const { return _text; }
  void SetText(std::string text);
  const std::shared_ptr<Font>& font() const { return _font; }
  // nullptr restores the default font.
  void SetFont(std::shared_ptr<Font> font);
  // Canvas units per em; below 1 is refused (logged).
  int fontSize() const { return _fontSize; }
  void SetFontSize(int size);
  FontStyle fontStyle() const { return _fontStyle; }
  void SetFontStyle(FontStyle style);
  TextAnchor alignment() const { return _alignment; }
  void SetAlignment(TextAnchor alignment);
  HorizontalWrapMode horizontalOverflow() const { return _horizontalOverflow; }
  void SetHorizontalOverflow(HorizontalWrapMode mode);
  VerticalWrapMode verticalOverflow() const { return _verticalOverflow; }
  void SetVerticalOverflow(VerticalWrapMode mode);
  // Multiple of the font's line skip; negative is refused (logged).
  float lineSpacing() const { return _lineSpacing; }
  void SetLineSpacing(float spacing);

  // What the last draw rasterised: its layout (pixels), texture (nullptr: nothing drawn) and
  // the number of rasterisations so far.
  const TextLayout& layout() const { return _layout; }
  const std::shared_ptr<Texture>& rasterTexture() const { return _texture; }
  int rasterCount() const { return _rasterCount; }
  // Rasterises for `pixelScale` screen pixels per local unit when anything that matters changed.
  void Rasterize(float pixelScale);

 protected:
  void AppendCommands(const DrawContext& context, std::vector<DrawCommand>& out) override;

 private:
  TextSettings SettingsFor(float pixelScale) const;
  Rect PlaceBlock(float pixelScale) const;

  std::string _text;
  std::shared_ptr<Font> _font = Font::Default();
  int _fontSize = 14;
  FontStyle _fontStyle = FontStyle::Normal;
  TextAnchor _alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode _horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode _verticalOverflow = VerticalWrapMode::Truncate;
  float _lineSpacing = 1;

  // The rasterised state and what it was made from.
  std::optional<TextSettings> _rasterSettings;
  std::string _rasterText;
  std::shared_ptr<Font> _rasterFont;
  TextLayout _layout;
  std::shared_ptr<Texture> _texture;
  int _rasterCount = 0;
};

}  // namespace engine
