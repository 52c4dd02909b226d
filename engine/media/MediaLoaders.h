#pragma once
// Registers the media layer's asset loaders with Resources: VideoClip. The app calls it once
// at start-up, before the first Resources::Load<VideoClip>. Main thread only.

namespace engine {

void RegisterMediaLoaders();

}  // namespace engine
