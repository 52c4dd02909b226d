#pragma once
// Registers the media layer's asset loaders with Resources: VideoClip. The app calls it once
// at start-up, before the first Resources::Load<VideoClip>. Main thread only.
//
// A clip is probed once per file (the same path, size and modification time): later loads of
// it share the first clip. PrefetchVideoClips probes clips on the thread pool ahead of their
// first load, so that a tap that loads one does not open and probe a file on the main thread.

#include <string>
#include <vector>

namespace engine {

void RegisterMediaLoaders();

// Any thread once the resource root is set. Probes the clips at `resourcePaths` on the shared
// thread pool, each not probed yet; missing files and failures are left to the load to report.
void PrefetchVideoClips(const std::vector<std::string>& resourcePaths);

}  // namespace engine
