#pragma once
// The app's --play mode: a bare scene whose one full-window raw image plays a single piece of
// contents (a video file, a .mpu file or an image) through the contents player, in a window or
// headless. At exit it prints one line to standard output:
//
//   play: shown=N dropped=N first_frame_ms=N
//
// shown and dropped are the video player's frame counters (0 for an image), first_frame_ms the
// milliseconds from process start to the first frame with the contents on screen (-1 when none
// was shown).

#include <filesystem>
#include <string>

namespace app {

struct PlayOptions {
  std::string path;         // a local path, a file:// URL or an http(s) URL
  bool headless = false;    // draw into memory; no window
  bool exitAtEnd = false;   // quit when the video ends (an image: once it is on screen)
  int width = 1280;         // window size in screen units (headless: pixels)
  int height = 720;
  std::filesystem::path icon{};  // PNG of the window's icon; empty: the desktop's default
};

// Main thread only; makes the engine runtime itself, so none may exist yet. Returns the exit
// code: 0 after a normal end, 1 when the contents cannot be played. Resources, configuration
// and logging are the caller's.
int RunPlayMode(const PlayOptions& options);

}  // namespace app
