#pragma once
// AudioSource: something the audio device mixes: a playback's decoded sound. Internal to
// engine/media.

namespace engine {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Audio device thread only. Adds `frames` stereo frames of sound into `out` (interleaved
  // floats, already holding the other sources' sound).
  virtual void MixInto(float* out, int frames) = 0;
};

}  // namespace engine
