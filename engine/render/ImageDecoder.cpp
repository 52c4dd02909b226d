#include "engine/render/ImageDecoder.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

static_assert(ImageDecoder::kMaxSide == Texture::kMaxSize, "a decoded image fits a texture");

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

uint32_t BigEndian16(const uint8_t* bytes) { return uint32_t(bytes[0]) << 8 | uint32_t(bytes[1]); }

// The size an image says it has, in pixels, read from its header before anything is decoded.
struct DeclaredSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The size in the IHDR chunk, which libpng requires to come first. Called once the chunks are
// known to lie inside `bytes`.
Result<DeclaredSize> PngDeclaredSize(std::span<const uint8_t> bytes) {
  constexpr size_t kIhdrAt = 8;  // after the signature
  constexpr size_t kIhdrLength = 13;
  if (BigEndian32(bytes.data() + kIhdrAt) != kIhdrLength ||
      std::memcmp(bytes.data() + kIhdrAt + 4, "IHDR", 4) != 0) {
    return Failure{"the first chunk is not a 13-byte IHDR chunk"};
  }
  return DeclaredSize{BigEndian32(bytes.data() + kIhdrAt + 8), BigEndian32(bytes.data() + kIhdrAt + 12)};
}

// A start-of-frame marker (SOF0..SOF15), DHT, JPG and DAC aside.
bool IsFrameMarker(uint8_t marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Markers that stand alone, without a length: TEM, RST0..RST7, SOI.
bool IsBareMarker(uint8_t marker) { return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8); }

// The size in the first frame header, found the way libjpeg looks for it: bytes other than a
// marker's 0xFF are passed over, fill bytes (more 0xFF) and stuffed zeros too, and each
// segment is stepped over by its length. libjpeg takes the first frame header and refuses a
// second one, so this is the size it would decode at.
Result<DeclaredSize> JpegDeclaredSize(std::span<const uint8_t> bytes) {
  constexpr size_t kFrameHeader = 7;  // length (2), precision (1), height (2), width (2)
  const size_t size = bytes.size();
  size_t at = 2;  // after the start-of-image marker
  for (;;) {
    while (at < size && bytes[at] != 0xff) {
      ++at;
    }
    while (at < size && bytes[at] == 0xff) {
      ++at;
    }
    if (at >= size) {
      return Failure{"the data ends before the frame header"};
    }
    const uint8_t marker = bytes[at++];
    if (marker == 0 || IsBareMarker(marker)) {
      continue;
    }
    if (marker == 0xda || marker == 0xd9) {  // start of scan, end of image
      return Failure{"no frame header before the image data"};
    }
    if (size - at < (IsFrameMarker(marker) ? kFrameHeader : 2)) {
      return Failure{"the data ends before the frame header"};
    }
    if (IsFrameMarker(marker)) {
      return DeclaredSize{BigEndian16(bytes.data() + at + 5), BigEndian16(bytes.data() + at + 3)};
    }
    const size_t length = BigEndian16(bytes.data() + at);  // bytes, its own two included
    if (length < 2) {
      return Failure{"a segment is shorter than its own length field"};
    }
    at += length;
  }
}

// Empty when an image of `size` may be decoded; else why not. Checked before the decoder
// allocates anything: a PNG or JPEG of a hundred bytes can declare 16384 x 16384 pixels, and
// the decoder would take a gigabyte for it before finding the data missing.
std::string SizeProblem(const char* format, DeclaredSize size) {
  const std::string pixels = std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
  if (size.width == 0 || size.height == 0) {
    return std::string(format) + " image could not be decoded: it declares " + pixels;
  }
  if (size.width > uint32_t(ImageDecoder::kMaxSide) || size.height > uint32_t(ImageDecoder::kMaxSide) ||
      uint64_t(size.width) * size.height > ImageDecoder::kMaxPixels) {
    return std::string(format) + " image of " + pixels + " is over the decoding limit of " +
           std::to_string(ImageDecoder::kMaxSide) + " pixels a side and " + std::to_string(ImageDecoder::kMaxPixels) +
           " pixels in all";
  }
  return {};
}

// Empty when the header of the image in `bytes` (PNG or JPEG) can be read and its size is
// within the limits; else what is wrong, as the error to give.
std::string HeaderProblem(std::span<const uint8_t> bytes, const char* format) {
  const bool png = std::strcmp(format, "PNG") == 0;
  if (png) {
    if (std::string problem = PngChunkProblem(bytes); !problem.empty()) {
      return "PNG image could not be decoded: " + problem;
    }
  }
  Result<DeclaredSize> size = png ? PngDeclaredSize(bytes) : JpegDeclaredSize(bytes);
  if (!size) {
    return std::string(format) + " image could not be decoded: " + size.error();
  }
  return SizeProblem(format, size.value());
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

// The format of `bytes` ("PNG" or "JPEG") once its header passes the checks made before any
// decoding; else why not.
Result<const char*> CheckedFormat(std::span<const uint8_t> bytes) {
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
  if (std::string problem = HeaderProblem(bytes, format); !problem.empty()) {
    return Failure{problem};
  }
  return format;
}

}  // namespace

Result<ImageDecoder::Size> ImageDecoder::ReadSize(std::span<const uint8_t> bytes) {
  Result<const char*> format = CheckedFormat(bytes);
  if (!format) {
    return Failure{format.error()};
  }
  Result<DeclaredSize> size =
      std::strcmp(format.value(), "PNG") == 0 ? PngDeclaredSize(bytes) : JpegDeclaredSize(bytes);
  if (!size) {
    return Failure{size.error()};
  }
  // Within kMaxSide: HeaderProblem checked it.
  return Size{static_cast<int>(size.value().width), static_cast<int>(size.value().height)};
}

Result<DecodedImage> ImageDecoder::Decode(std::span<const uint8_t> bytes) {
  Result<const char*> checked = CheckedFormat(bytes);
  if (!checked) {
    return Failure{checked.error()};
  }
  const char* format = checked.value();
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
