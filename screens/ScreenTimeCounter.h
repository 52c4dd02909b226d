#pragma once
// UXUI::ScreenTimeCounter: feeds a ScreenTime keeper with the game time of the frames in which an
// episode plays. A frame counts only when the episode played in the frame before it too, so the
// first frame after a still, sleeping screen (whose time step spans the sleep) adds nothing.
// Needs no frame of its own: while an episode plays, its pictures bring the frames.

#include <functional>
#include <memory>

#include "engine/core/Behaviour.h"
#include "screens/ScreenTime.h"

namespace UXUI {

class ScreenTimeCounter : public engine::Behaviour {
 public:
  // Main thread. `playing` tells whether an episode plays now; `keeper` is the count it feeds.
  void Setup(std::shared_ptr<ScreenTime> keeper, std::function<bool()> playing);
  ScreenTime* keeper() const { return _keeper.get(); }

  double NextUpdateIn() const override { return kNoFrameNeeded; }

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  std::shared_ptr<ScreenTime> _keeper;
  std::function<bool()> _playing;
  bool _playedBefore = false;
};

}  // namespace UXUI
