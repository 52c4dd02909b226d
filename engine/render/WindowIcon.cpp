#include "engine/render/WindowIcon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/render/ImageDecoder.h"

namespace engine {

namespace {

// An icon is a few hundred pixels a side: a 256 px RGBA PNG is far below this.
constexpr off_t kMaxIconBytes = 4 << 20;

// The whole icon file. The install's folder may be pointed elsewhere, so the path is opened
// non-blocking and checked to be a regular file before anything is read: a FIFO without a
// writer (or a device) there must not hold up the window's opening.
Result<std::vector<uint8_t>> ReadIconFile(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return Failure{"cannot open " + file.string() + ": " + std::strerror(errno)};
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return Failure{"cannot read " + file.string() + ": " + std::strerror(errno)};
  }
  if (!S_ISREG(info.st_mode)) {
    return Failure{file.string() + " is not a regular file"};
  }
  if (info.st_size > kMaxIconBytes) {
    return Failure{file.string() + " is over " + std::to_string(kMaxIconBytes >> 20) + " MiB"};
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[64 << 10];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return Failure{"cannot read " + file.string() + ": " + std::strerror(errno)};
    }
    if (got == 0) {
      return bytes;
    }
    if (off_t(bytes.size()) + got > kMaxIconBytes) {  // grew while being read
      return Failure{file.string() + " is over " + std::to_string(kMaxIconBytes >> 20) + " MiB"};
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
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
