#pragma once
// RawImage: draws any texture over its rectangle (a decoded picture, a render texture, a video
// frame texture), tinted by its colour; the texture is held through the Texture base so every
// kind fits. uvRect picks the part shown, in texture coordinates ((0, 0) the texture's bottom
// left, (1, 1) its top right); values outside 0..1 follow the texture's wrap mode. Without a
// texture it is a solid rectangle of the colour. Main thread only.

#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

class RawImage : public Graphic {
 public:
  ENGINE_CLONEABLE(RawImage)

  const std::shared_ptr<Texture>& texture() const { return _texture; }
  void SetTexture(std::shared_ptr<Texture> texture);
  Rect uvRect() const { return _uvRect; }
  void SetUvRect(Rect uv);
  // For an image that will show a video (a streamable texture) once another screen gives it
  // one: UIRenderer::Prepare then has a streaming device texture made ahead at the size the
  // video will be asked for here (Graphics::PrepareStream), while the image has no texture.
  void SetStreamsAhead(bool on) { _streamsAhead = on; }
  bool streamsAhead() const { return _streamsAhead; }
  // The size in pixels a texture drawn by the last commands appended would be asked for
  // (Texture::RequestDrawSize): the whole pixels of its place, each side made even; 0 x 0 when
  // it covers none.
  int drawWidth() const { return _drawWidth; }
  int drawHeight() const { return _drawHeight; }

 protected:
  void AppendCommands(const DrawContext& context, std::vector<DrawCommand>& out) override;

 private:
  std::shared_ptr<Texture> _texture;
  Rect _uvRect{0, 0, 1, 1};
  bool _streamsAhead = false;
  int _drawWidth = 0;
  int _drawHeight = 0;
};

}  // namespace engine
