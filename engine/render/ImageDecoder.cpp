#include "engine/render/ImageDecoder.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace engine {

namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Guards every call into SDL_image: its loaders update global state without a lock.
std::mutex& DecoderMutex() {
  static std::mutex mutex;
  return mutex;
}

// SDL_image's PNG and JPEG start-up, once per process. A format whose start-up fails reports
// its own error when an image of it is loaded.
void InitDecodersOnce() {
  static std::once_flag once;
  std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

// SDL keeps its error text in per-thread storage that it frees only for threads it started
// itself. A thread that decodes frees that storage when it ends, so loader threads of the
// pool or of a test leak nothing.
struct SdlThreadStorageCleanup {
  ~SdlThreadStorageCleanup() { SDL_TLSCleanup(); }
};

std::string SdlError(const char* fallback) {
  const char* text = SDL_GetError();
  return (text && *text) ? std::string(text) : std::string(fallback);
}

// Copies a surface that is already RGBA32 into a tight row-major buffer.
DecodedImage CopyRgba(SDL_Surface& surface) {
  DecodedImage image{surface.w, surface.h, {}};
  const size_t rowBytes = static_cast<size_t>(surface.w) * 4;
  image.rgba.resize(rowBytes * static_cast<size_t>(surface.h));
  SDL_LockSurface(&surface);
  const auto* source = static_cast<const uint8_t*>(surface.pixels);
  for (int row = 0; row < surface.h; ++row) {
    std::memcpy(image.rgba.data() + rowBytes * row, source + static_cast<size_t>(surface.pitch) * row, rowBytes);
  }
  SDL_UnlockSurface(&surface);
  return image;
}

// The format by its signature: PNG's eight bytes, or JPEG's start-of-image marker.
const char* FormatName(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  static constexpr uint8_t kJpeg[] = {0xff, 0xd8, 0xff};
  auto startsWith = [&](std::span<const uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
  };
  return startsWith(kPng) ? "PNG" : startsWith(kJpeg) ? "JPEG" : nullptr;
}

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Empty when every chunk of the PNG lies inside `bytes` up to its IEND chunk; else what is wrong.
// SDL_image's reader ignores a short read, so libpng, told of a chunk longer than the data,
// would go on reading the last bytes again and again; a truncated or lying file could keep it
// busy for ever. Checked first, such a file is refused at once.
std::string PngChunkProblem(std::span<const uint8_t> bytes) {
  constexpr size_t kSignature = 8;
  constexpr size_t kChunkFrame = 12;  // length, type, CRC (bytes)
  size_t at = kSignature;
  while (bytes.size() - at >= kChunkFrame) {
    size_t length = BigEndian32(bytes.data() + at);
    std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    if (length > bytes.size() - at - kChunkFrame) {
      return "chunk \"" + type + "\" of " + std::to_string(length) + " bytes runs past the end of the data";
    }
    if (type == "IEND") {
      return {};
    }
    at += kChunkFrame + length;
  }
  return "the data ends before the image does (no IEND chunk)";
}

// Decodes under the decoder mutex with the loader of `format` alone (IMG_Load_RW would pick a
// loader by content, and data that starts like a JPEG but holds "<svg" went to the SVG one);
// `rw` is closed in every case.
Result<DecodedImage> DecodeLocked(SDL_RWops* rw, const char* format) {
  SurfacePtr loaded(std::strcmp(format, "PNG") == 0 ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw));
  SDL_RWclose(rw);
  if (!loaded) {
    return Failure{std::string(format) + " image could not be decoded: " + SdlError("no reason given")};
  }
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) {
    return Failure{std::string(format) + " image could not be converted to RGBA: " + SdlError("no reason given")};
  }
  return CopyRgba(*rgba);
}

}  // namespace

Result<DecodedImage> ImageDecoder::Decode(std::span<const uint8_t> bytes) {
  if (bytes.empty()) {
    return Failure{"no image data (0 bytes)"};
  }
  const char* format = FormatName(bytes);
  if (!format) {
    return Failure{"not a PNG or JPEG image"};
  }
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    return Failure{"image data of " + std::to_string(bytes.size()) + " bytes is too large to decode"};
  }
  if (std::string problem = std::strcmp(format, "PNG") == 0 ? PngChunkProblem(bytes) : ""; !problem.empty()) {
    return Failure{"PNG image could not be decoded: " + problem};
  }
  thread_local SdlThreadStorageCleanup cleanupAtThreadEnd;
  std::lock_guard lock(DecoderMutex());
  InitDecodersOnce();
  SDL_ClearError();
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) {
    return Failure{SdlError("the image data could not be opened")};
  }
  return DecodeLocked(rw, format);
}

}  // namespace engine
