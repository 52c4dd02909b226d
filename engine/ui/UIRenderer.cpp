#include "engine/ui/UIRenderer.h"

#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicWalker.h"
#include "engine/ui/RawImage.h"

namespace engine {

namespace {

// Kept across frames so that their storage is reused (main thread only).
std::vector<DrawCommand>& CommandBuffer() {
  static std::vector<DrawCommand> commands;
  return commands;
}

std::vector<Canvas*>& CanvasBuffer() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

std::vector<Ref<SceneObject>>& PreparedRoots() {
  static std::vector<Ref<SceneObject>> roots;
  return roots;
}

}  // namespace

const std::vector<DrawCommand>& UIRenderer::Compose() {
  Canvas::RefreshScreen();
  std::vector<DrawCommand>& commands = CommandBuffer();
  commands.clear();
  std::vector<Canvas*>& canvases = CanvasBuffer();
  Canvas::ScreenCanvasesInOrder(canvases);
  for (Canvas* canvas : canvases) {
    DrawContext context;
    context.clip = canvas->pixelRect();
    GraphicWalker::ForEach(*canvas, [&](Graphic& graphic, const LocalToScreen& toScreen) {
      context.toScreen = toScreen;
      graphic.Draw(context, commands);
    });
  }
  canvases.clear();  // no pointers kept past the frame
  return commands;
}

bool UIRenderer::Render(Graphics& graphics, Color clear) {
  Compose();
  std::vector<DrawCommand>& commands = CommandBuffer();
  return graphics.SubmitSwapping(commands, clear);
}

void UIRenderer::Prepare(SceneObject& root) { PreparedRoots().emplace_back(root); }

// The commands of the roots handed to Prepare, composed where they would be drawn now (their
// canvases laid out for this screen), to `graphics`.
void UIRenderer::HandOverPrepared(Graphics& graphics) {
  std::vector<Ref<SceneObject>>& roots = PreparedRoots();
  if (roots.empty()) {
    return;
  }
  std::vector<DrawCommand> commands;
  DrawContext context;
  for (const Ref<SceneObject>& root : roots) {
    if (SceneObject* object = root.get()) {
      GraphicWalker::ForEachBelow(*object, [&](Graphic& graphic, const LocalToScreen& toScreen) {
        context.toScreen = toScreen;
        graphic.DrawAhead(context, commands);
        if (auto* image = dynamic_cast<RawImage*>(&graphic);
            image && image->streamsAhead() && !image->texture() && image->drawWidth() > 0) {
          graphics.PrepareStream(image->drawWidth(), image->drawHeight());
        }
      });
    }
  }
  roots.clear();
  graphics.Prepare(std::move(commands));
}

void UIRenderer::InstallRenderStep(Runtime& runtime, Graphics& graphics, Color clear) {
  // A frame that changed the picture is followed by one more: a component that follows another
  // one's change (created later in the frame order) sees it and is drawn without waiting for
  // the loop's next wake-up.
  runtime.SetRenderStep([&graphics, &runtime, clear] {
    bool drew = Render(graphics, clear);
    HandOverPrepared(graphics);
    if (graphics.PrepareNext() || drew) {
      runtime.RequestFrame();
    }
  });
}

}  // namespace engine
