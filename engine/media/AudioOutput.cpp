#include "engine/media/AudioOutput.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr int kWantedRate = 48000;     // frames per second
// Frames per callback: about 43 ms at 48 kHz. Each callback wakes SDL's audio thread and the
// decoder that refills the ring; 1024 frames woke both 47 times a second. The clock still moves
// smoothly between callbacks (AudioClock interpolates), and the ring holds 0.5 s ahead.
constexpr int kWantedBuffer = 2048;

SDL_AudioDeviceID OpenDevice(SDL_AudioSpec& obtained, void* self, SDL_AudioCallback callback) {
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = AudioOutput::kChannels;
  wanted.samples = kWantedBuffer;
  wanted.callback = callback;
  wanted.userdata = self;
  // SDL converts the format and channels for the device; the rate and buffer size we follow.
  return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                             SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
}

// libasound's snd_local_error_handler_t: a handler that libasound installs for one thread while
// it probes (device name hints), to silence the messages it expects there.
using AlsaLocalHandler = void (*)(const char*, int, const char*, int, const char*, va_list);
using AlsaSetLocal = AlsaLocalHandler (*)(AlsaLocalHandler);
AlsaSetLocal alsaSetLocal = nullptr;  // set once, before the handler is installed

// ALSA's messages (libasound's snd_lib_error_handler_t) as info lines of our log. Its default
// handler writes "ALSA lib ..." lines to standard error past our logger: eight of them when SDL
// tries ALSA on a machine without a sound card, an error to the eye of someone who ran the app
// and a sound that merely falls back to nothing. Like the default one, it leaves a message to
// the thread's local handler when there is one. Any thread (SDL's audio thread included).
void AlsaMessage(const char* file, int line, const char* function, int error, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (AlsaLocalHandler local = alsaSetLocal ? alsaSetLocal(nullptr) : nullptr) {
    alsaSetLocal(local);
    local(file, line, function, error, format, arguments);
    va_end(arguments);
    return;
  }
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  std::string message = "audio: ALSA lib " + std::string(file ? file : "?") + ":" + std::to_string(line) + ":(" +
                        (function ? function : "?") + ") " + text;
  if (error != 0) {
    message += ": " + std::generic_category().message(error < 0 ? -error : error);
  }
  Log::Info(message);
}

// Installs AlsaMessage in the libasound that SDL uses (the same soname, so the same library
// whether SDL linked it or loads it itself). The library stays loaded: the handler is process
// wide. Nothing happens where there is no libasound.
void RouteAlsaMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) {
      return;
    }
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    alsaSetLocal = reinterpret_cast<AlsaSetLocal>(::dlsym(alsa, "snd_lib_error_set_local"));
    if (auto setHandler = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"))) {
      setHandler(&AlsaMessage);
    }
  });
}

// Starts SDL's audio with `driver` (nullptr: SDL's choice); false with SDL's message.
bool StartAudio(const char* driver, std::string& error) {
  if (driver) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  } else {
    RouteAlsaMessages();  // SDL's choice may be ALSA
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace

AudioOutput::AudioOutput(uint32_t device, int sampleRate, int bufferFrames, const char* driver)
    : _device(device), _sampleRate(sampleRate), _bufferFrames(bufferFrames), _driver(driver) {}

AudioOutput* AudioOutput::Shared() {
  static AudioOutput* output = Open();  // opened once; lives for the whole process
  return output;
}

AudioOutput* AudioOutput::Open() {
  std::string error;
  for (const char* driver : {static_cast<const char*>(nullptr), "dummy"}) {
    if (!StartAudio(driver, error)) {
      continue;
    }
    auto* output = new AudioOutput(0, 0, 0, nullptr);
    SDL_AudioSpec obtained{};
    SDL_AudioDeviceID device = OpenDevice(obtained, output, &AudioOutput::Callback);
    if (device != 0) {
      output->_device = device;
      output->_sampleRate = obtained.freq;
      output->_bufferFrames = obtained.samples;
      output->_driver = SDL_GetCurrentAudioDriver();
      SDL_PauseAudioDevice(device, 0);
      Log::Info(std::string("audio: ") + output->_driver + ", " + std::to_string(obtained.freq) + " Hz");
      return output;
    }
    error = SDL_GetError();
    delete output;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  Log::Warning("audio cannot be opened (" + error + "); videos play without sound");
  return nullptr;
}

void AudioOutput::Callback(void* self, uint8_t* stream, int length) {
  auto* out = reinterpret_cast<float*>(stream);
  int frames = length / static_cast<int>(sizeof(float) * kChannels);
  std::memset(stream, 0, static_cast<size_t>(length));
  static_cast<AudioOutput*>(self)->Mix(out, frames);
}

void AudioOutput::Mix(float* out, int frames) {
  for (AudioSource* source : _sources) {
    source->MixInto(out, frames);
  }
  if (_sources.size() > 1) {
    std::for_each(out, out + static_cast<size_t>(frames) * kChannels,
                  [](float& sample) { sample = std::clamp(sample, -1.0f, 1.0f); });
  }
}

void AudioOutput::Attach(AudioSource* source) {
  Lock();
  _sources.push_back(source);
  Unlock();
}

void AudioOutput::Detach(AudioSource* source) {
  Lock();
  std::erase(_sources, source);
  Unlock();
}

void AudioOutput::EndThread() { SDL_TLSCleanup(); }

void AudioOutput::Lock() { SDL_LockAudioDevice(_device); }

void AudioOutput::Unlock() { SDL_UnlockAudioDevice(_device); }

}  // namespace engine
