#pragma once
// UXUI::EpisodeHandOff: the end-of-episode hand-off. At the end of a clip that does not loop the
// video manager (after notifying VideoPlayerDone) calls the handler installed here, which
// returns the overlay of the active layout (the background's _bFull) to the episode list and
// shows its play button again: OnGotoSelectList, then OnEndCallFunc.
//
// The video layer cannot see the screens, so the scene builder of the play scene installs the
// handler with Install(). Main thread only.

namespace UXUI {

class EpisodeHandOff {
 public:
  EpisodeHandOff() = delete;

  // Main thread only. Installs ReturnToList as the video manager's end-of-episode handler.
  static void Install();
  // Main thread only. Removes it again.
  static void Uninstall();
  // Main thread only. The hand-off itself; nothing when the scene has no overlay for the
  // active layout (logged).
  static void ReturnToList();
};

}  // namespace UXUI
