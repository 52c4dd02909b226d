#pragma once
// TextureCache: the device copies (SDL_Texture) of engine textures for one SDL renderer.
// A texture is uploaded when it is first drawn and again only when its version() changes.
// The cache holds each texture weakly: once the texture's last holder drops it, Sweep()
// destroys the device copy. Device textures belong to their renderer, so the cache is dropped
// with it (a recreated renderer starts with an empty cache). Internal to the render layer.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/Texture.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class TextureCache {
 public:
  explicit TextureCache(SDL_Renderer* renderer) : _renderer(renderer) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  struct Device {
    SDL_Texture* texture = nullptr;
    bool opaque = false;  // every pixel's alpha is 255: it may be drawn without blending
  };

  // The device texture showing `texture`'s current pixels and filter mode, uploading it when
  // its version changed. Its texture is nullptr when the engine texture has no pixels (a render
  // texture not created) or the device refuses it (logged once per version).
  Device Get(const std::shared_ptr<const Texture>& texture);
  // Destroys the device copies of textures that are gone.
  void Sweep();
  // Number of device textures held.
  size_t size() const { return _entries.size(); }

 private:
  struct Entry {
    std::weak_ptr<const Texture> source;
    SDL_Texture* device = nullptr;
    uint64_t version = 0;  // source version last uploaded (or refused)
    int width = 0;         // device texture size, pixels
    int height = 0;
    int scaleMode = -1;   // SDL_ScaleMode set on the device texture; -1 none yet
    bool opaque = false;  // the uploaded pixels are all opaque
  };

  bool Upload(Entry& entry, const Texture& texture);
  bool EnsureDeviceTexture(Entry& entry, const Texture& texture);
  static void ApplyFilter(Entry& entry, FilterMode filter);
  static void Release(Entry& entry);

  SDL_Renderer* _renderer;
  std::unordered_map<const Texture*, Entry> _entries;
};

}  // namespace engine
