#pragma once
// UIRenderer: composes the UI into the draw list of a frame and hands it to Graphics.
//
// Compose() walks the root screen-space canvases in drawing order (GraphicWalker.h) and emits
// one DrawCommand per image, raw image and text, in screen pixels (origin bottom left), each
// clipped to its canvas's letterboxed area. It is cheap enough to run every frame: nothing is
// cached but the texts' rasters, and Graphics presents only when the list differs from the last
// one. A frame allocates nothing once the lists have grown to the screen's size: the draw list
// and the canvas list are kept across frames, and Render trades the draw list's storage with
// Graphics' last frame. Main thread only.

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Graphics.h"

namespace engine {

class Runtime;
class SceneObject;

class UIRenderer {
 public:
  // The draw list of every screen-space canvas, in drawing order; valid until the next
  // Compose or Render.
  static const std::vector<DrawCommand>& Compose();
  // Compose() submitted over `clear` (also the letterbox bars); true when Graphics drew.
  static bool Render(Graphics& graphics, Color clear = Color::Black());
  // Art that appears at a tap put on the device, at the size it is drawn, before its first
  // frame: at the runtime's next render step, what the graphics under `root` (shown or not)
  // would draw goes to Graphics::Prepare, which the render step then works through, one command
  // a frame. A root destroyed before that is left out. A raw image under it that streams ahead
  // (RawImage::SetStreamsAhead) and has no texture yet has a streaming device texture made at
  // the size its video will be drawn at (Graphics::PrepareStream), after those commands.
  static void Prepare(SceneObject& root);
  // Makes Render(graphics, clear) the runtime's render step; `graphics` must outlive its use.
  static void InstallRenderStep(Runtime& runtime, Graphics& graphics, Color clear = Color::Black());

 private:
  static void HandOverPrepared(Graphics& graphics);
};

}  // namespace engine
