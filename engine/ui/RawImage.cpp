#include "engine/ui/RawImage.h"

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
}

}  // namespace engine
