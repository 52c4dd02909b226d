#include "engine/ui/RawImage.h"

#include <algorithm>
#include <cmath>

namespace engine {

void RawImage::SetTexture(std::shared_ptr<Texture> texture) {
  if (texture != _texture) {
    _texture = std::move(texture);
    SetDirty();
  }
}

void RawImage::SetUvRect(Rect uv) {
  if (!(uv == _uvRect)) {
    _uvRect = uv;
    SetDirty();
  }
}

void RawImage::AppendCommands(const DrawContext& context, std::vector<DrawCommand>& out) {
  size_t before = out.size();
  AppendQuad(context, rectTransform().rect(), _texture, _texture ? _uvRect : Rect(0, 0, 1, 1), drawColor(), out);
  _drawWidth = _drawHeight = 0;
  if (out.size() > before) {
    // The on-screen size of the picture, so textures written at draw size (video) match it: the
    // drawer's whole-pixel span for an upright quad, the side lengths for a turned one.
    const auto& c = out.back().corners;
    bool upright = c[0].position.x == c[1].position.x && c[0].position.y == c[3].position.y;
    auto length = [](Vector2 a, Vector2 b) { return std::hypot(b.x - a.x, b.y - a.y); };
    float across = upright ? float(PixelSpan(c[0].position.x, c[3].position.x)) : length(c[0].position, c[3].position);
    float up = upright ? float(PixelSpan(c[0].position.y, c[1].position.y)) : length(c[0].position, c[1].position);
    float uvWidth = std::fabs(_uvRect.width) > 0 ? std::fabs(_uvRect.width) : 1.0f;
    float uvHeight = std::fabs(_uvRect.height) > 0 ? std::fabs(_uvRect.height) : 1.0f;
    int width = static_cast<int>(std::lround(std::min(across / uvWidth, 16384.0f)));
    int height = static_cast<int>(std::lround(std::min(up / uvHeight, 16384.0f)));
    // Even sides: libswscale converts odd widths and heights 3 to 9 times slower. The drawer
    // copies such a picture one pixel larger than its place without scaling, the last column
    // or row left out.
    width += width & 1;
    height += height & 1;
    if (width > 0 && height > 0) {
      _drawWidth = width;
      _drawHeight = height;
    }
    if (_texture && width > 0 && height > 0) {
      // A video texture writes its picture again at a new size right here: the command names
      // the version drawn.
      _texture->RequestDrawSize(width, height);
      out.back().textureVersion = _texture->version();
    }
  }
}

}  // namespace engine
