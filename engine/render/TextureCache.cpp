#include "engine/render/TextureCache.h"

#include <SDL2/SDL.h>

#include <string>

#include "engine/core/Log.h"

namespace engine {

TextureCache::~TextureCache() {
  for (auto& [key, entry] : _entries) {
    Release(entry);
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

TextureCache::Device TextureCache::Get(const std::shared_ptr<const Texture>& texture) {
  if (!texture || texture->pixels().empty()) {
    return {};
  }
  Entry& entry = _entries[texture.get()];
  if (entry.source.lock() != texture) {
    // New, or a dead texture's address reused by another one.
    Release(entry);
    entry = Entry{.source = texture};
  }
  if (entry.version != texture->version() && !Upload(entry, *texture)) {
    return {};
  }
  if (entry.device) {
    ApplyFilter(entry, texture->filterMode);
  }
  return {entry.device, entry.opaque};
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

bool TextureCache::Upload(Entry& entry, const Texture& texture) {
  entry.version = texture.version();
  if (!EnsureDeviceTexture(entry, texture)) {
    return false;
  }
  if (SDL_UpdateTexture(entry.device, nullptr, texture.pixels().data(), texture.width() * Texture::kBytesPerPixel) !=
      0) {
    Log::Error("Graphics: could not upload texture '" + texture.name + "': " + SDL_GetError());
    Release(entry);
    return false;
  }
  entry.opaque = AllOpaque(texture.pixels());
  return true;
}

bool TextureCache::EnsureDeviceTexture(Entry& entry, const Texture& texture) {
  if (entry.device && entry.width == texture.width() && entry.height == texture.height()) {
    return true;
  }
  Release(entry);
  // RGBA32 names the byte order R, G, B, A in memory, which is the engine texture's layout.
  entry.device =
      SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, texture.width(), texture.height());
  if (!entry.device) {
    Log::Error("Graphics: could not create a " + std::to_string(texture.width()) + " x " +
               std::to_string(texture.height()) + " device texture for '" + texture.name + "': " + SDL_GetError());
    return false;
  }
  entry.width = texture.width();
  entry.height = texture.height();
  entry.scaleMode = -1;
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

void TextureCache::Release(Entry& entry) {
  if (entry.device) {
    SDL_DestroyTexture(entry.device);
    entry.device = nullptr;
  }
}

}  // namespace engine
