#pragma once
// UXUI::CroppedFill: draws the played part of a bar as the left part of the fill picture instead
// of squeezing the whole picture into it, so the fill's rounded right end and its pattern stay in
// place under the track. It sits on the slider's fill (a raw image whose width the slider sets)
// and shows the same fraction of the picture as the fill's width is of its parent's. Main thread
// only.

#include "engine/core/Behaviour.h"
#include "foundation/ComponentMembers.h"

namespace UXUI {

class CroppedFill : public engine::Behaviour {
 public:
  UX_MEMBERS(CroppedFill, void);

 protected:
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // follows its layout
};

}  // namespace UXUI
