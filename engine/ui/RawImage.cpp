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
  AppendQuad(context, rectTransform().rect(), _texture, _texture ? _uvRect : Rect(0, 0, 1, 1), drawColor(), out);
  if (_texture && !out.empty()) {
    // The on-screen size of the picture, so textures written at draw size (video) match it.
    const auto& c = out.back().corners;
    auto length = [](Vector2 a, Vector2 b) { return std::hypot(b.x - a.x, b.y - a.y); };
    float uvWidth = std::fabs(_uvRect.width) > 0 ? std::fabs(_uvRect.width) : 1.0f;
    float uvHeight = std::fabs(_uvRect.height) > 0 ? std::fabs(_uvRect.height) : 1.0f;
    int width = static_cast<int>(std::lround(std::min(length(c[0].position, c[3].position) / uvWidth, 16384.0f)));
    int height = static_cast<int>(std::lround(std::min(length(c[0].position, c[1].position) / uvHeight, 16384.0f)));
    if (width > 0 && height > 0) {
      _texture->RequestDrawSize(width, height);
    }
  }
}

}  // namespace engine
