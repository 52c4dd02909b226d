/*
 * Polls the player's texture and passes it on when it differs from the one shown.
 */
#include "screens/scenes/RawImageVideoOutput.h"

#include "engine/render/Texture.h"

namespace UXUI {

void RawImageVideoOutput::Update() {
  engine::VideoPlayer* source = player.get();
  engine::RawImage* target = rawImage.get();
  if (!source || !target) {
    return;
  }
  std::shared_ptr<engine::Texture> texture = source->texture();
  // Without the comparison, the texture and colour would be set again at every update.
  if (texture && texture != target->texture()) {
    target->SetTexture(std::move(texture));
    target->SetColor(engine::Color::White());
  }
}

}  // namespace UXUI
