/*
 * Keeps a picture as pixels, as the file bytes they came from, or as a decode of those bytes on
 * the thread pool. Readers go through Store(), which first rebuilds missing pixels, and writers
 * call Apply(), which raises the version and drops the bytes. ReleaseStore empties the store of a
 * decoded picture, DecodeAhead may start its return early and RestoreStore completes it. Code that
 * replaces the whole picture must clear _storeReleased before Apply().
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"
#include "engine/render/ImageDecoder.h"

namespace engine {

// Shared by the texture and the pool task, so either may let go first.
struct Texture::PendingStore {
  std::mutex mutex;  // guards done and image
  std::condition_variable decoded;
  bool done = false;
  std::optional<DecodedImage> image;  // empty when the decode failed
};

std::shared_ptr<Texture> Texture::Create(int width, int height) {
  if (!SizeInRange(width, height)) {
    Log::Error("Texture.Create: size " + std::to_string(width) + " x " + std::to_string(height) +
               " is out of range (each side 1.." + std::to_string(kMaxSize) + ")");
    return nullptr;
  }
  return std::shared_ptr<Texture>(new Texture(width, height, true));
}

Texture::Texture(int width, int height, bool allocate) : _width(width), _height(height) {
  AllocatePixels(allocate);
}

Texture::~Texture() = default;

bool Texture::SizeInRange(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxSize && height <= kMaxSize;
}

// The flags go first: with _storeReleased still set, Apply would decode the old picture back into
// the store.
void Texture::AllocatePixels(bool allocate) {
  _storeReleased = false;
  _storeDeferred = false;
  _pending.reset();
  if (allocate) {
    _pixels.assign(static_cast<size_t>(_width) * _height * kBytesPerPixel, 0);
  } else {
    _pixels.clear();
    _pixels.shrink_to_fit();
  }
  Apply();
}

bool Texture::Resize(int width, int height) {
  if (!SizeInRange(width, height)) {
    return false;
  }
  _width = width;
  _height = height;
  AllocatePixels(false);
  // Set after AllocatePixels, which clears it.
  _storeDeferred = true;
  return true;
}

void Texture::MakeDeferredStore() const {
  _storeDeferred = false;
  _pixels.assign(static_cast<size_t>(_width) * _height * kBytesPerPixel, 0);
}

bool Texture::LoadImage(std::span<const uint8_t> bytes) {
  if (isRenderTexture()) {
    _lastError = "a render texture is drawn into and cannot load an image";
    return false;
  }
  auto decoded = ImageDecoder::Decode(bytes);
  if (!decoded) {
    _lastError = decoded.error();
    return false;
  }
  // The caller's bytes may not outlive this call, so a copy is kept for later decoding.
  if (!decoded.value().encoded) {
    decoded.value().encoded = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
  }
  LoadDecoded(std::move(decoded.value()));
  return true;
}

void Texture::LoadDecoded(DecodedImage&& image) {
  _storeReleased = false;  // the old picture is not decoded back over the new one
  _storeDeferred = false;
  _pending.reset();
  _width = image.width;
  _height = image.height;
  _pixels = std::move(image.rgba);
  _lastError.clear();
  Apply();
  // Apply has just dropped the old bytes, so the new ones are stored after it.
  _encoded = std::move(image.encoded);
  _storeReleased = _pixels.empty() && _encoded;
  _pending.reset();
}

// Nothing is freed without bytes to decode again. version() stays the same, so the device's copy
// still counts as current.
bool Texture::ReleaseStore() const {
  if (!_encoded || _storeReleased || _pixels.empty() || streamable() || isRenderTexture()) {
    return false;
  }
  _pixels.clear();
  _pixels.shrink_to_fit();
  _storeReleased = true;
  return true;
}

// The same bytes through the same decoder give the same pixels. Should the decode fail all the
// same (no memory), the store comes back transparent black at the texture's size, so that its
// readers and writers still find width * height pixels.
void Texture::DecodeAhead() const {
  if (!_storeReleased || _pending) {
    return;
  }
  _pending = std::make_shared<PendingStore>();
  // The task holds its own pointers and does not touch the texture, which may change or go
  // meanwhile.
  ThreadPool::Shared().Submit([pending = _pending, bytes = _encoded] {
    auto decoded = ImageDecoder::Decode(*bytes);
    std::lock_guard lock(pending->mutex);
    if (decoded) {
      pending->image = std::move(decoded.value());
    }
    pending->done = true;
    pending->decoded.notify_all();
  });
}

bool Texture::decodingAhead() const {
  if (!_pending) {
    return false;
  }
  std::lock_guard lock(_pending->mutex);
  return !_pending->done;
}

void Texture::RestoreStore() const {
  _storeReleased = false;
  // Taken out of _pending so that a result is used at most once; the local pointer keeps it alive.
  if (std::shared_ptr<PendingStore> pending = std::exchange(_pending, nullptr)) {
    // Bounded: a pool busy elsewhere leaves the decode to this thread.
    constexpr auto kWaitLimit = std::chrono::seconds(2);
    std::unique_lock lock(pending->mutex);
    // A timeout, a failed decode or a different size falls through to the decode on this thread.
    if (pending->decoded.wait_for(lock, kWaitLimit, [&pending] { return pending->done; }) && pending->image &&
        pending->image->width == _width && pending->image->height == _height) {
      _pixels = std::move(pending->image->rgba);
      return;
    }
  }
  auto decoded = ImageDecoder::Decode(*_encoded);
  if (decoded && decoded.value().width == _width && decoded.value().height == _height) {
    _pixels = std::move(decoded.value().rgba);
    return;
  }
  Log::Error("Texture: '" + name + "' could not be decoded again: " +
             (decoded ? std::string("its size changed") : decoded.error()));
  _pixels.assign(static_cast<size_t>(_width) * _height * kBytesPerPixel, 0);
}

bool Texture::InImage(int x, int y) const {
  // Store() is asked last, so a position outside the image costs no decode; once it has run,
  // callers can use _pixels directly.
  return x >= 0 && y >= 0 && x < _width && y < _height && !Store().empty();
}

// In a texture 4 pixels wide, (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
size_t Texture::Offset(int x, int y) const {
  return (static_cast<size_t>(y) * _width + x) * kBytesPerPixel;
}

Color32 Texture::GetPixel(int x, int y) const {
  if (!InImage(x, y)) {
    return {};
  }
  const uint8_t* p = _pixels.data() + Offset(x, y);
  return {p[0], p[1], p[2], p[3]};
}

bool Texture::SetPixel(int x, int y, Color32 color) {
  if (!InImage(x, y)) {
    return false;
  }
  uint8_t* p = _pixels.data() + Offset(x, y);
  p[0] = color.r;
  p[1] = color.g;
  p[2] = color.b;
  p[3] = color.a;
  Apply();
  return true;
}

bool Texture::SetPixels(std::span<const uint8_t> rgba) {
  // Store() runs before the empty test, so a released or deferred store is back by then. Without a
  // store even an empty span is refused.
  if (rgba.size() != Store().size() || _pixels.empty()) {
    return false;
  }
  std::copy(rgba.begin(), rgba.end(), _pixels.begin());
  Apply();
  return true;
}

}  // namespace engine
