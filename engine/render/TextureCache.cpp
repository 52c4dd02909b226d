#include "engine/render/TextureCache.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

TextureCache::TextureCache(SDL_Renderer* renderer, uint32_t streamFormat, bool yuvStreams)
    : _renderer(renderer), _yuvStreams(yuvStreams) {
  if (streamFormat != 0) {
    _streamLayout = TextureStream::LayoutOf(streamFormat);
    _streamFormat = _streamLayout ? streamFormat : 0;
  }
  SDL_RendererInfo info{};
  _software = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

TextureCache::~TextureCache() {
  for (auto& [key, entry] : _entries) {
    Release(entry);
  }
  if (_reserved) {
    SDL_DestroyTexture(_reserved);
  }
}

namespace {

bool AllOpaque(const std::vector<uint8_t>& rgba) {
  uint8_t alpha = 255;
  for (size_t i = 3; i < rgba.size(); i += Texture::kBytesPerPixel) {
    alpha &= rgba[i];
  }
  return alpha == 255;
}

}  // namespace

TextureCache::Device TextureCache::Get(const std::shared_ptr<const Texture>& texture, bool needDevice) {
  if (!texture || !texture->hasPixels()) {
    return {};
  }
  Entry& entry = _entries[texture.get()];
  if (entry.source.lock() != texture) {
    // New, or a dead texture's address reused by another one.
    Release(entry);
    entry = Entry{.source = texture, .shownFrame = _frame};
  }
  if (ShowsYuv(entry, *texture)) {
    entry.version = texture->version();
    SDL_ScaleMode mode = texture->filterMode == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    entry.stream->SetScaleMode(mode);
    return {entry.stream->device(), true};
  }
  bool measured = _software && !entry.opaque && !entry.coverage.kinds.empty();
  bool unparked = false;
  if (entry.parked) {
    if (!needDevice && entry.version == texture->version()) {
      return {nullptr, entry.opaque, measured ? &entry.coverage : nullptr, true};
    }
    entry.parked = false;
    entry.version = 0;  // upload again
    unparked = true;
  }
  if (Current(entry, *texture)) {
    entry.version = texture->version();
  } else if (!Upload(entry, *texture)) {
    return {};
  }
  if (entry.device) {
    ApplyFilter(entry, texture->filterMode);
  }
  if (unparked) {
    // The same pixels again: the copies made from them stay current.
    for (ScaledCopy& copy : entry.scaled) {
      if (copy.version == entry.version) {
        copy.device = entry.device;
      }
    }
  }
  if (needDevice) {
    entry.deviceUsed = true;
    entry.deviceUseFrame = _frame;
  }
  LendYuvStream(entry, *texture);
  measured = _software && !entry.opaque && !entry.coverage.kinds.empty();
  return {entry.device, entry.opaque, measured ? &entry.coverage : nullptr};
}

std::shared_ptr<TextureStream> TextureCache::StreamAhead(const std::shared_ptr<const Texture>& texture) {
  if (_streamFormat == 0 || !texture || !texture->streamable()) {
    return nullptr;
  }
  Entry& entry = _entries[texture.get()];
  if (entry.source.lock() != texture) {
    Release(entry);
    entry = Entry{.source = texture, .shownFrame = _frame};
  }
  if (!EnsureDeviceTexture(entry, *texture, true)) {
    return nullptr;
  }
  // Its writer writes opaque pictures only; until one is committed, the memory store is
  // uploaded as usual (Current).
  entry.opaque = true;
  entry.coverage = Coverage{};
  entry.parked = false;  // its device texture is the stream's now
  texture->LendStream(entry.stream);
  return entry.stream;
}

bool TextureCache::ReserveStream(int width, int height) {
  if (_streamFormat == 0 || width < 1 || height < 1 || width > Texture::kMaxSize || height > Texture::kMaxSize) {
    return false;
  }
  if (_reserved && _reservedWidth == width && _reservedHeight == height) {
    return true;
  }
  // Late (the screen it was asked for is up already): a picture streams at that size, or one
  // streams on screen now; made now, it would sit beside it.
  for (const auto& [key, entry] : _entries) {
    if (entry.stream && !entry.stream->yuv() && entry.device &&
        ((entry.width == width && entry.height == height) || _frame - entry.shownFrame <= 1)) {
      return false;
    }
  }
  if (_reserved) {
    SDL_DestroyTexture(std::exchange(_reserved, nullptr));
  }
  _reserved = SDL_CreateTexture(_renderer, _streamFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!_reserved) {
    Log::Error("Graphics: could not create a " + std::to_string(width) + " x " + std::to_string(height) +
               " streaming device texture ahead: " + SDL_GetError());
    return false;
  }
  _reservedWidth = width;
  _reservedHeight = height;
  _reservedPassedOver = 0;
  return true;
}

// The writer put the texture's current picture into its YUV stream.
bool TextureCache::ShowsYuv(const Entry& entry, const Texture& texture) {
  return entry.stream && entry.stream->yuv() && entry.stream->device() &&
         entry.stream->version() == texture.version();
}

void TextureCache::LendYuvStream(Entry& entry, const Texture& texture) {
  if (_yuvStreams && texture.streamable() && !entry.stream) {
    entry.stream = TextureStream::MakeYuv(_renderer);
    texture.LendStream(entry.stream);
  }
}

TextureCache::Coverage TextureCache::Coverage::Of(const uint8_t* rgba, int pitch, int width, int height) {
  Coverage coverage;
  coverage.columns = (width + kTile - 1) / kTile;
  coverage.rows = (height + kTile - 1) / kTile;
  // Per tile: the OR and the AND of its alphas.
  std::vector<uint8_t> any(static_cast<size_t>(coverage.columns) * coverage.rows, 0);
  std::vector<uint8_t> all(any.size(), 255);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rgba + static_cast<ptrdiff_t>(y) * pitch;
    size_t first = static_cast<size_t>(y / kTile) * coverage.columns;
    for (int x = 0; x < width; ++x) {
      uint8_t alpha = row[x * Texture::kBytesPerPixel + 3];
      any[first + x / kTile] |= alpha;
      all[first + x / kTile] &= alpha;
    }
  }
  coverage.kinds.resize(any.size());
  for (size_t i = 0; i < any.size(); ++i) {
    coverage.kinds[i] = all[i] == 255 ? kOpaque : any[i] != 0 ? kMixed : kTransparent;
  }
  return coverage;
}

TextureCache::Device TextureCache::Of(const ScaledCopy& copy) {
  return {copy.texture, copy.opaque, copy.opaque || copy.coverage.kinds.empty() ? nullptr : &copy.coverage};
}

TextureCache::Device TextureCache::Scaled(const std::shared_ptr<const Texture>& texture, const SDL_Rect& source,
                                          int width, int height) {
  auto found = texture ? _entries.find(texture.get()) : _entries.end();
  if (!_software || found == _entries.end() || width <= 0 || height <= 0) {
    return {};
  }
  Entry& entry = found->second;
  int scaleMode = texture->filterMode == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
  auto same = [&](const ScaledCopy& copy) {
    return copy.x == source.x && copy.y == source.y && copy.sourceWidth == source.w && copy.sourceHeight == source.h &&
           copy.width == width && copy.height == height && copy.scaleMode == scaleMode;
  };
  ++_useClock;
  auto copy = std::ranges::find_if(entry.scaled, same);
  if (copy != entry.scaled.end() && copy->version == texture->version() &&
      (entry.parked || copy->device == entry.device)) {
    copy->lastUse = _useClock;
    return Of(*copy);
  }
  bool idle = DeviceIdle(entry);
  if (entry.parked) {
    entry.sizesVary = true;  // parked once already: a new size or part after it
  }
  // The device copy to scale from (made again when parked). A texture whose size changed loses
  // its copies here, so the copy is looked for after it.
  Device device = Get(texture);
  if (!device.texture) {
    return {};
  }
  copy = std::ranges::find_if(entry.scaled, same);
  if (copy == entry.scaled.end()) {
    if (entry.scaled.size() >= kMaxScaledCopies) {
      auto oldest = std::ranges::min_element(entry.scaled, {}, &ScaledCopy::lastUse);
      SDL_DestroyTexture(oldest->texture);
      entry.scaled.erase(oldest);
      entry.keepDevice = true;
    }
    SDL_Texture* made =
        SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!made) {
      if (!std::exchange(_scaleRefusalLogged, true)) {
        Log::Error("Graphics: could not make a scaled copy of '" + texture->name + "': " + SDL_GetError());
      }
      return {};
    }
    entry.scaled.push_back({.texture = made, .x = source.x, .y = source.y, .sourceWidth = source.w,
                            .sourceHeight = source.h, .width = width, .height = height, .scaleMode = scaleMode});
    copy = entry.scaled.end() - 1;
  }
  copy->lastUse = _useClock;
  if (!Rescale(*copy, device, texture->version())) {
    SDL_DestroyTexture(copy->texture);
    entry.scaled.erase(copy);
    return {};
  }
  Device scaled = Of(*copy);
  if (idle && !entry.sizesVary) {
    Park(entry);
  }
  return scaled;
}

// Nothing drew the full-size device texture whole, or scaled from it, within kParkAfterFrames.
bool TextureCache::DeviceIdle(const Entry& entry) const {
  size_t bytes = static_cast<size_t>(entry.width) * entry.height * Texture::kBytesPerPixel;
  return _software && !entry.stream && !entry.keepDevice && bytes >= kParkFromBytes &&
         (!entry.deviceUsed || _frame - entry.deviceUseFrame > kParkAfterFrames);
}

void TextureCache::Park(Entry& entry) {
  if (entry.device) {
    SDL_DestroyTexture(entry.device);
    entry.device = nullptr;
  }
  entry.parked = true;
}

// Scales the part of the device texture into the copy, every pixel replaced (alpha included),
// and measures what of it shows.
bool TextureCache::Rescale(ScaledCopy& copy, const Device& device, uint64_t version) {
  SDL_Texture* target = SDL_GetRenderTarget(_renderer);
  SDL_Rect source{copy.x, copy.y, copy.sourceWidth, copy.sourceHeight};
  bool drawn = SDL_SetRenderTarget(_renderer, copy.texture) == 0;
  if (drawn) {
    SDL_RenderSetClipRect(_renderer, nullptr);
    SDL_SetTextureBlendMode(device.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(device.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(device.texture, 255);
    drawn = SDL_RenderCopy(_renderer, device.texture, &source, nullptr) == 0;
  }
  copy.opaque = device.opaque;
  copy.coverage = {};
  if (drawn && !device.opaque) {
    std::vector<uint8_t> pixels(static_cast<size_t>(copy.width) * copy.height * Texture::kBytesPerPixel);
    int pitch = copy.width * Texture::kBytesPerPixel;
    if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), pitch) == 0) {
      copy.coverage = Coverage::Of(pixels.data(), pitch, copy.width, copy.height);
    }
  }
  SDL_SetRenderTarget(_renderer, target);
  if (!drawn) {
    if (!std::exchange(_scaleRefusalLogged, true)) {
      Log::Error(std::string("Graphics: could not draw a scaled copy: ") + SDL_GetError());
    }
    return false;
  }
  copy.device = device.texture;
  copy.version = version;
  return true;
}

void TextureCache::Sweep() {
  for (auto it = _entries.begin(); it != _entries.end();) {
    if (it->second.source.expired()) {
      Release(it->second);
      it = _entries.erase(it);
    } else {
      ++it;
    }
  }
}

void TextureCache::MarkShown(const Texture& texture) {
  if (auto found = _entries.find(&texture); found != _entries.end()) {
    found->second.shownFrame = _frame;
    if (std::exchange(found->second.parkedUnshown, false)) {
      texture.DecodeAhead();
    }
  }
}

// Unshown for a while, the last frame that showed it drew it only through copies that still
// show its pixels (a frame marks what it shows before it draws, so a use in the frame that
// first drew it counts one frame later), and the bytes it comes back from are there.
bool TextureCache::ParksUnshown(const Entry& entry, const Texture& source) const {
  size_t bytes = static_cast<size_t>(entry.width) * entry.height * Texture::kBytesPerPixel;
  return _software && !entry.stream && entry.device && !entry.scaled.empty() && bytes >= kParkUnshownFromBytes &&
         _frame - entry.shownFrame >= kParkUnshownFrames && (!entry.deviceUsed || entry.deviceUseFrame <= entry.shownFrame) &&
         source.storeReleased() && std::ranges::all_of(entry.scaled, [&](const ScaledCopy& copy) {
           return copy.version == source.version() && copy.device == entry.device;
         });
}

void TextureCache::ReleaseUnshown() {
  ++_frame;
  constexpr uint64_t kParkScanEvery = 4;  // frames
  if (_frame % kParkScanEvery == 0) {
    for (auto& [key, entry] : _entries) {
      std::shared_ptr<const Texture> source = entry.source.lock();
      if (source && ParksUnshown(entry, *source)) {
        source->ForgetDecodeAhead();
        Park(entry);
        entry.parkedUnshown = true;
      }
    }
  }
  constexpr uint64_t kScanEvery = 30;  // frames; a scan walks every entry
  if (_frame % kScanEvery != 0) {
    return;
  }
  bool streamedBeside = false;  // a streamed picture of another size than the reserved one shown lately
  for (auto it = _entries.begin(); it != _entries.end();) {
    Entry& entry = it->second;
    std::shared_ptr<const Texture> source = entry.source.lock();
    streamedBeside = streamedBeside || (_reserved && entry.stream && !entry.stream->yuv() &&
                                        _frame - entry.shownFrame <= kScanEvery &&
                                        (entry.width != _reservedWidth || entry.height != _reservedHeight));
    if (entry.stream || _frame - entry.shownFrame <= kKeepFrames || (source && source->storeReleased())) {
      bool current = source && std::ranges::all_of(entry.scaled, [&](const ScaledCopy& copy) {
        return copy.version == source->version() && copy.device == entry.device;
      });
      if (entry.device && !entry.scaled.empty() && current && DeviceIdle(entry)) {
        Park(entry);  // drawn only through its copies since
      }
      ++it;
    } else {
      Release(entry);
      it = _entries.erase(it);
    }
  }
  _reservedPassedOver = streamedBeside ? _reservedPassedOver + 1 : 0;
  if (_reserved && _reservedPassedOver * kScanEvery >= kKeepFrames) {
    SDL_DestroyTexture(std::exchange(_reserved, nullptr));
  }
}

// Only opaque pictures stream: the stream's format may have no alpha.
bool TextureCache::Streams(const Texture& texture) const {
  return _streamFormat != 0 && texture.streamable() && texture.knownOpaque();
}

// The device shows the texture's version: uploaded (or refused) before, or written by the
// texture's writer straight into the stream.
bool TextureCache::Current(const Entry& entry, const Texture& texture) {
  if (entry.version == texture.version()) {
    return true;
  }
  return entry.stream && !entry.stream->yuv() && entry.stream->version() == texture.version() &&
         entry.width == texture.width() && entry.height == texture.height();
}

bool TextureCache::Upload(Entry& entry, const Texture& texture) {
  entry.version = texture.version();
  bool stream = Streams(texture);
  if (!EnsureDeviceTexture(entry, texture, stream)) {
    return false;
  }
  if (stream) {
    if (!entry.stream->Upload(texture)) {
      Release(entry);
      return false;
    }
    texture.LendStream(entry.stream);
    entry.opaque = true;
    return true;
  }
  if (SDL_UpdateTexture(entry.device, nullptr, texture.pixels().data(), texture.width() * Texture::kBytesPerPixel) !=
      0) {
    Log::Error("Graphics: could not upload texture '" + texture.name + "': " + SDL_GetError());
    ReleaseDevice(entry);
    return false;
  }
  entry.opaque = texture.knownOpaque() || AllOpaque(texture.pixels());
  entry.coverage = entry.opaque || !_software ? Coverage{}
                                : Coverage::Of(texture.pixels().data(), texture.width() * Texture::kBytesPerPixel,
                                               texture.width(), texture.height());
  texture.ReleaseStore();  // the device's copy is the one kept (a decoded picture comes back from its bytes)
  return true;
}

bool TextureCache::EnsureDeviceTexture(Entry& entry, const Texture& texture, bool stream) {
  bool layoutStream = entry.stream && !entry.stream->yuv();
  if (entry.device && entry.width == texture.width() && entry.height == texture.height() && layoutStream == stream) {
    return true;
  }
  // A YUV stream lives beside the RGBA device texture and stays. A parked texture keeps its
  // scaled copies (they show its version, or are made again when used).
  if (layoutStream || stream) {
    Release(entry);
  } else if (entry.device) {
    ReleaseDevice(entry);
  }
  // RGBA32 names the byte order R, G, B, A in memory, which is the engine texture's layout.
  Uint32 format = stream ? _streamFormat : Uint32{SDL_PIXELFORMAT_RGBA32};
  SDL_TextureAccess access = stream ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC;
  if (stream && _reserved && _reservedWidth == texture.width() && _reservedHeight == texture.height()) {
    entry.device = std::exchange(_reserved, nullptr);  // made ahead for it
  } else {
    entry.device = SDL_CreateTexture(_renderer, format, access, texture.width(), texture.height());
  }
  if (!entry.device) {
    Log::Error("Graphics: could not create a " + std::to_string(texture.width()) + " x " +
               std::to_string(texture.height()) + " device texture for '" + texture.name + "': " + SDL_GetError());
    return false;
  }
  entry.width = texture.width();
  entry.height = texture.height();
  entry.scaleMode = -1;
  if (stream) {
    entry.stream = std::make_shared<TextureStream>(entry.device, format, *_streamLayout, entry.width, entry.height);
  }
  return true;
}

void TextureCache::ApplyFilter(Entry& entry, FilterMode filter) {
  // SDL has no mipmaps, so trilinear filtering is bilinear.
  SDL_ScaleMode mode = filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
  if (entry.scaleMode != mode) {
    entry.scaleMode = mode;
    SDL_SetTextureScaleMode(entry.device, mode);
  }
}

// Before its stream goes, a living texture gets back the picture only the device holds.
void TextureCache::Release(Entry& entry) {
  if (entry.stream) {
    if (std::shared_ptr<const Texture> source = entry.source.lock()) {
      entry.stream->ReadBack(*source);
    }
    entry.stream->Detach();
    entry.stream.reset();
  }
  ReleaseDevice(entry);
}

void TextureCache::ReleaseDevice(Entry& entry) {
  for (ScaledCopy& copy : entry.scaled) {
    SDL_DestroyTexture(copy.texture);
  }
  entry.scaled.clear();
  if (entry.device) {
    SDL_DestroyTexture(entry.device);
    entry.device = nullptr;
  }
}

}  // namespace engine
