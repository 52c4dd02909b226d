#pragma once
// The playback core's packaged templates. The app calls RegisterVideoTemplates once at start-up,
// before a scene with a UXUI::VideoPlayerTest starts. Main thread only.

namespace UXManager {

// Registers "VideoPlayer/VideoPlayer": an object carrying a VideoPlayerController.
void RegisterVideoTemplates();

}  // namespace UXManager
