#pragma once
// UXUI::RawImageVideoOutput: shows the pictures of a video player (one that is not driven by the
// video manager, such as a logo scene's) in a raw image. The player makes its texture at its
// first picture and keeps it across sources; this hands whatever texture it has to the raw image,
// opaque, as soon as it exists. Set by the scene builder before Awake. Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/media/VideoPlayer.h"
#include "engine/ui/RawImage.h"
#include "foundation/ComponentMembers.h"

namespace UXUI {

class RawImageVideoOutput : public engine::Behaviour {
 public:
  engine::Ref<engine::VideoPlayer> player;
  engine::Ref<engine::RawImage> rawImage;

  UX_MEMBERS(RawImageVideoOutput, void, UX_FIELD(player), UX_FIELD(rawImage));

 protected:
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // follows the player's texture
};

}  // namespace UXUI
