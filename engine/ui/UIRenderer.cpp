#include "engine/ui/UIRenderer.h"

#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicWalker.h"

namespace engine {

std::vector<DrawCommand> UIRenderer::Compose() {
  Canvas::RefreshScreen();
  std::vector<DrawCommand> commands;
  for (Canvas* canvas : Canvas::ScreenCanvasesInOrder()) {
    DrawContext context;
    context.clip = canvas->pixelRect();
    GraphicWalker::ForEach(*canvas, [&](Graphic& graphic, const LocalToScreen& toScreen) {
      context.toScreen = toScreen;
      graphic.Draw(context, commands);
    });
  }
  return commands;
}

bool UIRenderer::Render(Graphics& graphics, Color clear) { return graphics.Submit(Compose(), clear); }

void UIRenderer::InstallRenderStep(Runtime& runtime, Graphics& graphics, Color clear) {
  // A frame that changed the picture is followed by one more: a component that follows another
  // one's change (created later in the frame order) sees it and is drawn without waiting for
  // the loop's next wake-up.
  runtime.SetRenderStep([&graphics, &runtime, clear] {
    if (Render(graphics, clear)) {
      runtime.RequestFrame();
    }
  });
}

}  // namespace engine
