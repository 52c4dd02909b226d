#pragma once
// Texture: a CPU-side image of 32-bit RGBA pixels (one byte each for red, green, blue and alpha,
// in that order in memory), stored row by row with row 0 at the top. There are no mipmaps.
// The drawing code uploads a texture to the graphics device only when version() has changed
// since its last upload. A texture that is streamable() may instead have its pictures written
// straight into a device texture that the drawing code lends it (see TextureStream); its
// memory store then holds the last picture written to memory, brought up to date when that
// device texture goes away.
//
// A picture decoded from file bytes keeps those bytes (a few per cent of its pixels' size). Once
// the drawing code holds the picture on the device it lets the memory store go
// (ReleaseStore), so that one copy of the pixels is kept rather than two; reading the store
// decodes the bytes again, which gives the same pixels. Any change of the pixels drops the
// bytes, and the store is then kept.
//
// Textures are shared assets held by std::shared_ptr: materials, sprites and images keep the
// pointer, and a texture is gone once its last holder drops it.
//
// Threads: a texture may be made and filled on any thread (image loads run on loader threads),
// but only one thread uses a given texture at a time; it is handed to the main thread through
// a queue, and the main thread owns it from then on. LoadImage on different textures may run
// on several threads at once.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class TextureStream;
struct DecodedImage;

// One pixel: 8-bit channels, 0..255.
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Color32&) const = default;
};

// How the drawing code samples a texture between pixels.
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
// How the drawing code samples outside 0..1.
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

class Texture {
 public:
  // Largest width or height, in pixels, of a texture made by Create (and of a render texture).
  static constexpr int kMaxSize = 16384;
  static constexpr int kBytesPerPixel = 4;

  // Any thread. A texture of `width` x `height` transparent black pixels; nullptr and a logged
  // error when a side is not within 1..kMaxSize.
  static std::shared_ptr<Texture> Create(int width, int height);

  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Width and height in pixels.
  int width() const { return _width; }
  int height() const { return _height; }
  // The pixel store: width * height * 4 bytes, row 0 first. Empty for a render texture that is
  // not created. A store let go by ReleaseStore is decoded again here first.
  const std::vector<uint8_t>& pixels() const { return Store(); }
  // True when the texture has pixels (a store, the bytes to decode it again from, or a store
  // still to be made after a resize), without decoding or making them.
  bool hasPixels() const { return _storeReleased || _storeDeferred || !_pixels.empty(); }
  // Main thread, for the drawing code once the device holds the current picture (or for a
  // holder that will not draw it for a while): frees the store of a picture decoded from bytes
  // that nothing has changed since. False (nothing freed) for any other texture, or when it is
  // freed already. Logically const: the picture stays.
  bool ReleaseStore() const;
  // True while the store is let go (the device's copy is the only decoded one).
  bool storeReleased() const { return _storeReleased; }
  // Main thread, for a picture whose store is let go: decodes it again on the shared thread
  // pool, so that the frame that first reads it (its first draw) takes the pixels ready rather
  // than decoding them itself. Nothing when the store is held or a decode is under way.
  void DecodeAhead() const;
  // True while a DecodeAhead runs: reading the store now would wait for it.
  bool decodingAhead() const;
  // Main thread: lets the pixels of a DecodeAhead go (finished or not) unread, for a picture
  // that will not be drawn for a while; the store stays let go.
  void ForgetDecodeAhead() const { _pending.reset(); }
  // Increases on every change of size or pixels; starts at 1.
  uint64_t version() const { return _version; }
  virtual bool isRenderTexture() const { return false; }
  // Main thread only. Tells the texture the size in pixels it is drawn at; the drawing code
  // calls it every frame it draws the texture. Textures that are written at draw size (video
  // pictures) follow it; others ignore it.
  virtual void RequestDrawSize(int width, int height) {
    (void)width;
    (void)height;
  }

  // Decodes a PNG or JPEG image held in memory, converts it to RGBA and takes the image's size.
  // On failure returns false, leaves the texture as it was and keeps the decoder's message in
  // lastError(). Any thread (see the thread note above). Render textures refuse to load.
  bool LoadImage(std::span<const uint8_t> bytes);
  // Takes the pixels of an image decoded elsewhere (ImagePrefetch) and takes its size. An image
  // read but not decoded (no pixels, its bytes kept) is decoded when its pixels are first read.
  void LoadDecoded(DecodedImage&& image);
  // The message of the last failed LoadImage; empty after a successful one.
  const std::string& lastError() const { return _lastError; }

  // The pixel at column `x`, row `y` (row 0 at the top); transparent black outside the image.
  Color32 GetPixel(int x, int y) const;
  // Sets one pixel; false (and no change) outside the image.
  bool SetPixel(int x, int y, Color32 color);
  // Replaces every pixel from `rgba` (width * height * 4 bytes, row 0 first); false and no
  // change when the length does not match the store.
  bool SetPixels(std::span<const uint8_t> rgba);
  // Direct access for writers that fill the store in place (a video frame converter); call
  // Apply() afterwards so that the change is counted in version().
  std::span<uint8_t> rawPixels() {
    std::vector<uint8_t>& store = Store();  // a let-go store comes back before its bytes go
    _encoded.reset();
    return store;
  }
  // Counts a change of the pixels in version(). `opaque` true tells the drawing code that every
  // pixel's alpha is 255 (a writer that knows it, like a video converter, spares it a scan).
  void Apply(bool opaque = false) {
    if (_storeReleased) {
      RestoreStore();  // a let-go store comes back before its bytes go
    }
    ++_version;
    _knownOpaque = opaque;
    _encoded.reset();  // the store no longer holds what the bytes decode to
  }
  // True when the last writer said that every pixel is opaque (Apply(true)); any other change
  // makes it false.
  bool knownOpaque() const { return _knownOpaque; }

  // ---- writing pictures straight to the device (main thread only) ----
  // True for textures whose pictures may go straight into a device texture (video pictures,
  // rewritten every frame); the drawing code may then lend them one with LendStream.
  virtual bool streamable() const { return false; }
  // For the drawing code: the device texture the next pictures may be written into.
  void LendStream(std::weak_ptr<TextureStream> stream) const { _stream = std::move(stream); }
  // For writers: the lent device texture, or nullptr when there is none (any more).
  std::shared_ptr<TextureStream> stream() const { return _stream.lock(); }
  // For a lent device texture that goes away holding the only copy of the current picture:
  // the store to copy it back into. Logically const: the picture stays the same, only its
  // memory copy is brought up to date.
  std::span<uint8_t> storeToRestore() const { return Store(); }

  std::string name;
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;

 protected:
  // A texture of the given size; `allocate` false leaves the store empty (render textures
  // allocate in their Create()).
  Texture(int width, int height, bool allocate);
  // Allocates (true) or frees (false) the store for the current size.
  void AllocatePixels(bool allocate);
  // Gives the texture a new size with a store of transparent black pixels; false (and no
  // change) when a side is out of 1..kMaxSize. The store is made when it is first used: a
  // picture that goes straight to a lent device texture never touches it, and freshly mapped
  // pages are zeroed once, by whoever first needs them (a 1752x1000 store is 7 MB, about 5 ms
  // of page faults and zeroing on the main thread).
  bool Resize(int width, int height);
  static bool SizeInRange(int width, int height);

 private:
  bool InImage(int x, int y) const;
  size_t Offset(int x, int y) const;
  // The store, decoded again from the kept bytes when it was let go.
  std::vector<uint8_t>& Store() const {
    if (_storeReleased) {
      RestoreStore();
    } else if (_storeDeferred) {
      MakeDeferredStore();
    }
    return _pixels;
  }
  void MakeDeferredStore() const;
  void RestoreStore() const;

  int _width = 0;
  int _height = 0;
  // Mutable: letting the store go and decoding it again leave the picture as it was.
  mutable std::vector<uint8_t> _pixels;
  mutable bool _storeReleased = false;
  // Resized and not used since: the store is empty and stands for width * height transparent
  // black pixels.
  mutable bool _storeDeferred = false;
  // The PNG or JPEG bytes the store was decoded from, while nothing has changed the pixels.
  std::shared_ptr<const std::vector<uint8_t>> _encoded;
  // A decode of them on the thread pool (DecodeAhead), taken by the next RestoreStore.
  struct PendingStore;
  mutable std::shared_ptr<PendingStore> _pending;
  uint64_t _version = 0;  // the constructor's allocation makes it 1
  bool _knownOpaque = false;
  std::string _lastError;
  // The drawing code's device texture for streamable textures; it belongs to the device side,
  // so lending one does not change the texture.
  mutable std::weak_ptr<TextureStream> _stream;
};

}  // namespace engine
