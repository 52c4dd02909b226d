/*
 * Compares each frame's playing state with the frame before: two playing frames in a row add their
 * time step to the shared keeper, and a stop or a disable makes it write its count.
 */
#include "screens/ScreenTimeCounter.h"

#include "engine/core/Time.h"

namespace UXUI {

void ScreenTimeCounter::Setup(std::shared_ptr<ScreenTime> keeper, std::function<bool()> playing) {
  _keeper = std::move(keeper);
  _playing = std::move(playing);
  _playedBefore = false;
}

void ScreenTimeCounter::Update() {
  bool playing = _keeper && _playing && _playing();
  if (playing && _playedBefore) {
    _keeper->Count(engine::Time::deltaTime());
  }
  if (!playing && _playedBefore && _keeper) {
    _keeper->Flush();
  }
  _playedBefore = playing;
}

void ScreenTimeCounter::OnDisable() {
  if (_keeper) {
    _keeper->Flush();
  }
  _playedBefore = false;
}

}  // namespace UXUI
