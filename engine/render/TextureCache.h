#pragma once
// TextureCache: the device copies (SDL_Texture) of engine textures for one SDL renderer.
// A texture is uploaded when it is first drawn and again only when its version() changes.
// The cache holds each texture weakly: once the texture's last holder drops it, Sweep()
// destroys the device copy. Device textures belong to their renderer, so the cache is dropped
// with it (a recreated renderer starts with an empty cache). Internal to the render layer.
//
// With a stream format, a streamable texture whose pixels are known to be opaque gets a
// streaming device texture in that format (the window surface's, so drawing it is a row copy),
// lent to it as a TextureStream: its writer puts each picture straight there, and the cache
// uploads nothing while the device already shows the texture's version.
//
// With YUV streams (an accelerated renderer), every streamable texture is lent a YUV
// TextureStream beside its RGBA device texture: its writer uploads 4:2:0 pictures there at their
// own size, and the cache draws that device texture while it shows the texture's version; a
// picture written to memory is uploaded to the RGBA one as usual.
//
// On SDL's software renderer it also keeps scaled copies of textures drawn at another size
// (Scaled), so that each is scaled once rather than every frame, and knows which tiles of a
// texture that is not opaque show at all (Coverage).
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/render/TextureStream.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class TextureCache {
 public:
  // `streamFormat`: the SDL pixel format of streaming device textures, one TextureStream can
  // describe; 0 for none (every texture is uploaded from its memory store). Streams need a
  // renderer whose locked textures keep their contents (SDL's software renderer).
  // `yuvStreams`: lend streamable textures YUV streams (the renderer takes IYUV textures).
  explicit TextureCache(SDL_Renderer* renderer, uint32_t streamFormat = 0, bool yuvStreams = false);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // Which square tiles of a device texture are fully transparent, fully opaque or neither: a
  // blended copy may leave out the transparent ones, where blending would keep every pixel as
  // it was, and copy the opaque ones plainly, which gives the pixels blending gives.
  struct Coverage {
    static constexpr int kTile = 32;  // pixels
    enum Kind : uint8_t { kTransparent = 0, kMixed = 1, kOpaque = 2 };
    int columns = 0;
    int rows = 0;
    std::vector<uint8_t> kinds;  // row by row from the top
    Kind At(int column, int row) const { return Kind(kinds[static_cast<size_t>(row * columns + column)]); }
    // From RGBA pixels (alpha the fourth byte), rows `pitch` bytes apart.
    static Coverage Of(const uint8_t* rgba, int pitch, int width, int height);
  };

  struct Device {
    SDL_Texture* texture = nullptr;
    bool opaque = false;  // every pixel's alpha is 255: it may be drawn without blending
    // Of a texture that is not opaque, on a software renderer; nullptr when unknown.
    const Coverage* coverage = nullptr;
    // The full-size device texture is let go (texture nullptr) because the texture is drawn
    // only through its scaled copies (Scaled); Get with `needDevice` makes it again.
    bool parked = false;
  };

  // The device texture showing `texture`'s current pixels and filter mode, uploading it when
  // its version changed. Its texture is nullptr when the engine texture has no pixels (a render
  // texture not created) or the device refuses it (logged once per version). With `needDevice`
  // false, a parked device texture stays parked (Device::parked): the caller only asks what the
  // texture is like, or draws it through Scaled.
  Device Get(const std::shared_ptr<const Texture>& texture, bool needDevice = true);
  // For the writer of a streamable texture that is about to write an opaque picture at a size
  // the device has not shown it at (a video picture at its new draw size): a streaming device
  // texture of the texture's size, lent to it, so that the picture goes there rather than into
  // memory and then up again. nullptr without a stream format (the writer writes memory).
  std::shared_ptr<TextureStream> StreamAhead(const std::shared_ptr<const Texture>& texture);
  // A streaming device texture of `width` x `height` pixels made before any texture needs it,
  // for a streamable texture that will be written at that size (a video picture at the size its
  // layout draws it, made while another screen is shown): the first texture that needs a stream
  // of that size takes it instead of making one (SDL zero-fills a new texture: 4.5-9 ms at
  // 1750 x 1002). One is kept at a time: another size lets the older one go first. It is let go
  // too once streamed pictures of other sizes have been shown for kKeepFrames frames (a layout it
  // was not made for is playing), so that it does not sit beside them; for the same reason none
  // is made while a streamed picture is on screen or one streams at that size already. False
  // then, without a stream format, or when the device refuses (logged).
  bool ReserveStream(int width, int height);
  // The size of that device texture while no texture has taken it; 0 x 0 when there is none.
  int reservedStreamWidth() const { return _reserved ? _reservedWidth : 0; }
  int reservedStreamHeight() const { return _reserved ? _reservedHeight : 0; }
  // On a software renderer: a device texture of `width` x `height` pixels holding the part
  // `source` of `texture`'s device copy scaled with its filter, made again only when the
  // texture's version changes. A copy of it is a plain blit, which gives the same pixels
  // clipped or not; SDL's scaled blit, clipped to part of its place, samples differently from
  // the whole (and scales again every frame). nullptr elsewhere, or when the device refuses
  // (logged once). The copy comes with the coverage of its pixels when they are not all opaque.
  //
  // Large pictures are kept at the size they are drawn: once a copy is made, a full-size device
  // texture of kParkFromBytes or more is parked (destroyed) unless a frame drew it whole or
  // scaled from it within kParkAfterFrames, so that art drawn smaller than itself holds only
  // its copies (and, for a picture decoded from file bytes, those bytes). Making it again may
  // decode the picture on this thread (1920 x 1080: 40 ms), so a texture that needed it for a
  // new size is parked again only after kParkAfterFrames without use, one scaled again and
  // again (more copies than are kept) never, and small ones (buttons, cards, thumbnails, which
  // animate) never.
  Device Scaled(const std::shared_ptr<const Texture>& texture, const SDL_Rect& source, int width, int height);
  static constexpr uint64_t kParkAfterFrames = 30;  // 1 s at 30 frames a second
  static constexpr size_t kParkFromBytes = size_t{1} << 20;
  // Destroys the device copies of textures that are gone.
  void Sweep();
  // Once per frame, after MarkShown for every texture of the frame: destroys the device copies
  // (with their scaled copies) of living textures that no frame has shown for kKeepFrames frames
  // (a screen covered by another one: the list under the player), so that only the engine's own
  // store of their pixels stays; a texture shown again is uploaded again. Streamed textures keep
  // theirs, and so do pictures whose store was let go after their upload (the device holds
  // their only decoded copy; decoding them again would stall the frame that shows them).
  //
  // A picture of kParkUnshownFromBytes or more whose store is let go and that frames drew only
  // through its scaled copies parks its full-size device copy once no frame has shown it for
  // kParkUnshownFrames (the list's thumbnails and card frame under the player: 3.5 MiB at
  // 1920 x 1080); its copies stay, so the frame that shows it again draws it at once. That
  // frame also has it decoded again on the thread pool (Texture::DecodeAhead), so that a new
  // size asked for later (a scroll moves a card by part of a pixel, which changes its drawn
  // width by one) takes its pixels ready instead of decoding on this thread; parking again lets
  // them go unread.
  void MarkShown(const Texture& texture);
  void ReleaseUnshown();
  static constexpr uint64_t kKeepFrames = 90;  // 3 s at 30 frames a second
  // More than the talk bubble's 0.7 s blink at 30 frames a second, so nothing shown on and off
  // is decoded again each time.
  static constexpr uint64_t kParkUnshownFrames = 24;
  static constexpr size_t kParkUnshownFromBytes = size_t{256} << 10;
  // Number of device textures held.
  size_t size() const { return _entries.size(); }
  // The format of streaming device textures; 0 when the cache makes none.
  uint32_t streamFormat() const { return _streamFormat; }
  // True when streamable textures are lent YUV streams.
  bool yuvStreams() const { return _yuvStreams; }

 private:
  // A scaled copy of part of an entry's device texture (Scaled).
  struct ScaledCopy {
    SDL_Texture* texture = nullptr;
    int x = 0, y = 0, sourceWidth = 0, sourceHeight = 0;  // the part of the device texture
    int width = 0, height = 0;                            // its size, pixels
    int scaleMode = -1;
    SDL_Texture* device = nullptr;  // what it was scaled from
    uint64_t version = 0;           // the source version it shows
    uint64_t lastUse = 0;
    bool opaque = false;
    Coverage coverage = {};  // measured when not opaque
  };
  // Scaled copies kept per texture; the least recently used goes first.
  static constexpr size_t kMaxScaledCopies = 4;

  struct Entry {
    std::weak_ptr<const Texture> source;
    SDL_Texture* device = nullptr;
    // Set when `device` is a streaming texture, or (a YUV stream) beside it.
    std::shared_ptr<TextureStream> stream = nullptr;
    uint64_t version = 0;  // source version last uploaded (or refused)
    int width = 0;         // device texture size, pixels
    int height = 0;
    int scaleMode = -1;   // SDL_ScaleMode set on the device texture; -1 none yet
    bool opaque = false;  // the uploaded pixels are all opaque
    Coverage coverage = {};  // of uploaded pixels that are not all opaque
    std::vector<ScaledCopy> scaled = {};
    uint64_t shownFrame = 0;  // _frame when a frame last held the texture
    bool parked = false;      // `device` let go while `version` is drawn through `scaled` alone
    bool deviceUsed = false;  // the full-size device texture was drawn or scaled from
    uint64_t deviceUseFrame = 0;  // _frame of that last use
    bool keepDevice = false;      // copies were evicted: the texture is scaled again and again
    bool sizesVary = false;       // made again after parking for a new copy: parked only when idle
    bool parkedUnshown = false;   // parked by ReleaseUnshown: decoded ahead when shown again
  };

  bool Streams(const Texture& texture) const;
  static bool ShowsYuv(const Entry& entry, const Texture& texture);
  void LendYuvStream(Entry& entry, const Texture& texture);
  static bool Current(const Entry& entry, const Texture& texture);
  bool Upload(Entry& entry, const Texture& texture);
  bool EnsureDeviceTexture(Entry& entry, const Texture& texture, bool stream);
  static void ApplyFilter(Entry& entry, FilterMode filter);
  static void Release(Entry& entry);
  static void ReleaseDevice(Entry& entry);
  bool DeviceIdle(const Entry& entry) const;
  static void Park(Entry& entry);
  bool ParksUnshown(const Entry& entry, const Texture& source) const;
  bool Rescale(ScaledCopy& copy, const Device& device, uint64_t version);
  static Device Of(const ScaledCopy& copy);

  SDL_Renderer* _renderer;
  uint32_t _streamFormat = 0;
  std::optional<PixelLayout> _streamLayout;
  bool _yuvStreams = false;
  bool _software = false;  // SDL's software renderer: Scaled makes copies
  bool _scaleRefusalLogged = false;
  uint64_t _useClock = 0;
  uint64_t _frame = 0;  // ReleaseUnshown calls
  std::unordered_map<const Texture*, Entry> _entries;
  SDL_Texture* _reserved = nullptr;  // ReserveStream's, not taken yet
  int _reservedWidth = 0;
  int _reservedHeight = 0;
  uint64_t _reservedPassedOver = 0;  // scans that found other streams shown beside it
};

}  // namespace engine
