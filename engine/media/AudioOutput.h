#pragma once
// AudioOutput: the process's one audio device (SDL), opened on first use and kept open for the
// rest of the run (SDL's audio thread stays until the process ends). It mixes every attached source into 32-bit float stereo at the device's
// rate. Where SDL's default driver opens nothing (a machine without a sound card) it falls back
// to SDL's "dummy" driver, which consumes sound at real-time pace; when even that fails,
// Shared() is nullptr and videos play without sound (a warning says so, once).
//
// Internal to engine/media. Any thread.

#include <cstdint>
#include <vector>

#include "engine/media/AudioSource.h"

namespace engine {

class AudioOutput {
 public:
  static constexpr int kChannels = 2;

  // The device, opened on the first call (main thread only, as SDL starts subsystems there);
  // later calls from any thread. nullptr when no audio can be opened.
  static AudioOutput* Shared();

  int sampleRate() const { return _sampleRate; }      // frames per second
  int bufferFrames() const { return _bufferFrames; }  // frames per device callback
  const char* driverName() const { return _driver; }

  // Any thread. Starts / stops mixing `source`; after Detach returns the callback no longer
  // touches it.
  void Attach(AudioSource* source);
  void Detach(AudioSource* source);
  // Any thread. Holds the device callback off between Lock and Unlock.
  void Lock();
  void Unlock();
  // Any thread. Frees what SDL keeps for the calling thread (its error text); a worker thread
  // that used the device calls this before it ends. SDL frees it only for threads it started
  // itself.
  static void EndThread();

 private:
  AudioOutput(uint32_t device, int sampleRate, int bufferFrames, const char* driver);
  static AudioOutput* Open();
  static void Callback(void* self, uint8_t* stream, int length);
  void Mix(float* out, int frames);

  uint32_t _device;
  int _sampleRate;
  int _bufferFrames;
  const char* _driver;
  std::vector<AudioSource*> _sources;  // guarded by the device lock
};

}  // namespace engine
