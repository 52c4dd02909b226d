#include "engine/render/WindowIcon.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/render/ImageDecoder.h"

namespace engine {

namespace {

// An icon is a few hundred pixels a side: a 256 px RGBA PNG is far below this.
constexpr std::streamoff kMaxIconBytes = 4 << 20;

Result<std::vector<uint8_t>> ReadIconFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return Failure{"cannot open " + file.string()};
  }
  std::vector<uint8_t> bytes;
  char buffer[64 << 10];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (std::streamoff(bytes.size()) + in.gcount() > kMaxIconBytes) {
      return Failure{file.string() + " is over " + std::to_string(kMaxIconBytes >> 20) + " MiB"};
    }
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
  }
  return bytes;
}

}  // namespace

Result<void> SetWindowIcon(SDL_Window* window, const std::filesystem::path& png) {
  auto bytes = ReadIconFile(png);
  if (!bytes) {
    return Failure{"window icon: " + bytes.error()};
  }
  auto image = ImageDecoder::Decode(bytes.value());
  if (!image) {
    return Failure{"window icon " + png.string() + ": " + image.error()};
  }
  DecodedImage& pixels = image.value();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.rgba.data(), pixels.width, pixels.height, 32,
                                                            pixels.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    return Failure{std::string("window icon: ") + SDL_GetError()};
  }
  SDL_SetWindowIcon(window, surface);  // SDL copies the pixels
  SDL_FreeSurface(surface);
  return {};
}

}  // namespace engine
