/*
 * Draws a string as one textured quad. Setters store a property and mark the graphic dirty;
 * AppendCommands later derives pixel settings from the current scale, rasterises if an input
 * changed, and places the result in the rectangle. Rasterize has to run before PlaceBlock, which
 * reads the layout it leaves behind.
 */
#include "engine/ui/Text.h"

#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Both helpers rely on the enum listing positions row by row: LowerCenter is 7, so column 7 % 3 =
// 1 and row 7 / 3 = 2.
int Column(TextAnchor anchor) { return static_cast<int>(anchor) % 3; }  // 0 left, 1 centre, 2 right
int Row(TextAnchor anchor) { return static_cast<int>(anchor) / 3; }     // 0 upper, 1 middle, 2 lower

}  // namespace

void Text::SetText(std::string text) {
  // Writing the same text again does not mark the graphic dirty.
  if (text != _text) {
    _text = std::move(text);
    SetDirty();
  }
}

void Text::SetFont(std::shared_ptr<Font> font) {
  _font = font ? std::move(font) : Font::Default();
  SetDirty();
}

void Text::SetFontSize(int size) {
  if (size < 1) {
    Log::Error("Text::SetFontSize: refused " + std::to_string(size) + " (below 1) on " + sceneObject().name());
    return;
  }
  _fontSize = size;
  SetDirty();
}

void Text::SetFontStyle(FontStyle style) {
  _fontStyle = style;
  SetDirty();
}

void Text::SetAlignment(TextAnchor alignment) {
  _alignment = alignment;
  SetDirty();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
  _horizontalOverflow = mode;
  SetDirty();
}

void Text::SetVerticalOverflow(VerticalWrapMode mode) {
  _verticalOverflow = mode;
  SetDirty();
}

void Text::SetLineSpacing(float spacing) {
  // The negated comparison also refuses NaN.
  if (!(spacing >= 0) || !std::isfinite(spacing)) {
    Log::Error("Text::SetLineSpacing: refused a negative or non-finite spacing on " + sceneObject().name());
    return;
  }
  _lineSpacing = spacing;
  SetDirty();
}

TextSettings Text::SettingsFor(float pixelScale) const {
  Rect rect = rectTransform().rect();
  TextSettings settings;
  // Size 14 at scale 1.5 gives 21 pixels; the minimum of 1 covers very small scales.
  settings.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(_fontSize) * pixelScale)));
  settings.bold = _fontStyle == FontStyle::Bold;
  settings.lineSpacing = _lineSpacing;
  if (_horizontalOverflow == HorizontalWrapMode::Wrap) {
    settings.wrapWidth = static_cast<int>(std::lround(rect.width * pixelScale));
  }
  if (_verticalOverflow == VerticalWrapMode::Truncate) {
    settings.maxHeight = static_cast<int>(std::lround(rect.height * pixelScale));
  }
  // The cast needs TextAlign to number left, centre and right as Column does.
  settings.align = static_cast<TextAlign>(Column(_alignment));
  return settings;
}

void Text::Rasterize(float pixelScale) {
  TextSettings settings = SettingsFor(pixelScale);
  // A null texture is remembered as well, and is not tried again until an input changes.
  if (_rasterSettings == settings && _rasterText == _text && _rasterFont == _font) {
    return;
  }
  _layout = TextRasterizer::Layout(*_font, _text, settings);
  _texture = TextRasterizer::Rasterize(*_font, _layout, settings);
  _rasterSettings = settings;
  _rasterText = _text;
  _rasterFont = _font;
  ++_rasterCount;
}

Rect Text::PlaceBlock(float pixelScale) const {
  Rect rect = rectTransform().rect();
  float width = static_cast<float>(_layout.width) / pixelScale;
  float height = static_cast<float>(_layout.height) / pixelScale;
  // Half the spare width per column: a 40 wide block in a 100 wide rectangle is moved by 0, 30 or
  // 60. Rows work the same way, downwards from the top.
  float x = rect.x + (rect.width - width) * 0.5f * static_cast<float>(Column(_alignment));
  float top = rect.yMax() - (rect.height - height) * 0.5f * static_cast<float>(Row(_alignment));
  return Rect(x, top - height, width, height);
}

void Text::AppendCommands(const DrawContext& context, std::vector<DrawCommand>& out) {
  const LocalToScreen& toScreen = context.toScreen;
  float pixelScale = std::fabs(toScreen.scale.y);
  if (!(pixelScale > 0) || _text.empty()) {
    return;
  }
  Rasterize(pixelScale);
  if (!_texture) {
    return;
  }
  Rect block = PlaceBlock(pixelScale);
  if (!toScreen.rotated() && toScreen.scale.x != 0) {
    // Whole pixels: the texture was made at this scale, so it then maps texel to pixel.
    Vector2 corner = toScreen.Apply({block.x, block.y});
    // Dividing by the scale turns the pixel correction into local units: a corner at 10.4 with
    // scale 2 moves by -0.2.
    block.x += (std::round(corner.x) - corner.x) / toScreen.scale.x;
    block.y += (std::round(corner.y) - corner.y) / toScreen.scale.y;
  }
  AppendQuad(context, block, _texture, Rect(0, 0, 1, 1), drawColor(), out);
}

}  // namespace engine
