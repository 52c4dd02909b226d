#pragma once
// Graphics: the window and the SDL renderer behind it, or the same drawing without a display.
//
// Backends, chosen at Create():
//  - gpu:      SDL's accelerated renderer, where a real GPU is there (a DRI render node);
//  - software: SDL's software renderer presenting through the window surface (X shared memory,
//              framebuffer acceleration off) — on a machine without a GPU this avoids SDL's
//              default of sending software frames through an emulated GL texture;
//  - headless: SDL's software renderer drawing into a memory surface; no window, no display.
//              Used with --headless, with no display, or when a window cannot be made (logged).
//
// A frame is a list of draw commands in screen pixels (origin bottom left, y up, the drawable's
// pixel size, so HiDPI is handled). Submit() draws and presents it only when it differs from the
// last one, so a still screen costs almost nothing. Where the target keeps its pixels (the
// software renderer's window surface, the GPU renderer's canvas), a frame redraws only the
// rectangles where it differs from the last one (Damage.h), and the software renderer presents
// only those: a playing video under a still frame redraws the picture alone. Headless, where nothing shows a frame,
// Submit() only keeps the list, and reading the frame (ReadPixels, SaveScreenshot) draws it
// first: an automation run pays for drawing only the frames it looks at. Textures are uploaded
// to the device once per version. Screenshots compose the last submitted list and write a PNG.
//
// Main thread only.

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Vertex2D {
  Vector2 position;  // screen pixels, origin bottom left
  Color color{1, 1, 1, 1};
  Vector2 uv;  // 0..1, (0, 0) the texture's bottom left
  bool operator==(const Vertex2D&) const = default;
};

// One textured (or, without a texture, filled) quad. Corners go round the quad: bottom left,
// top left, top right, bottom right of the unrotated rectangle.
struct DrawCommand {
  std::shared_ptr<const Texture> texture;
  uint64_t textureVersion = 0;  // texture->version() when the command was made
  std::array<Vertex2D, 4> corners;
  std::optional<Rect> clip;     // screen pixels; nullopt: no clipping
  bool operator==(const DrawCommand&) const = default;
};

// The whole pixels between two edges of an upright quad drawn as a copy: each edge rounded to the
// nearest pixel boundary. The drawer places copies this way, and textures written at their draw
// size (video pictures) are asked for this size, so the two agree to the pixel.
inline int PixelSpan(float from, float to) {
  return static_cast<int>(std::lround(std::max(from, to)) - std::lround(std::min(from, to)));
}

class Runtime;

enum class GraphicsBackend { Auto, Gpu, Software, Headless };

class Graphics {
 public:
  struct Options {
    std::string title = "Tovikmoor";
    int width = 1280;   // window size in screen units (headless: pixels)
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool resizable = true;
    GraphicsBackend backend = GraphicsBackend::Auto;  // Headless forces no window
    // Every frame drawn by its damage is drawn again in full and compared, a difference logged
    // (a debugging aid; headless frames are then drawn at each submit). TOVIK_DAMAGE_CHECK=1
    // in the environment turns it on too.
    bool checkDamage = false;
    std::filesystem::path icon{};  // PNG of the window's icon; empty: the desktop's default
  };

  // The window (or the headless surface); never nullptr: a window that cannot be created falls
  // back to headless with a logged warning.
  static std::unique_ptr<Graphics> Create(const Options& options);
  // The graphics alive now, or nullptr.
  static Graphics* Current();

  virtual ~Graphics();

  GraphicsBackend backend() const;
  bool headless() const { return backend() == GraphicsBackend::Headless; }
  // Drawable size in pixels.
  int width() const;
  int height() const;

  void SetFullscreen(bool fullscreen);
  bool fullscreen() const;
  void SetTitle(const std::string& title);

  // Draws `commands` over `clear` and presents (headless: keeps them for a read to draw),
  // unless they equal the last submitted frame. Returns true when it took them as a new frame.
  bool Submit(std::vector<DrawCommand> commands, Color clear);
  // Submit that allocates nothing: a new frame is swapped in, and `commands` comes back empty
  // with the previous frame's storage, for the caller's next frame; an unchanged frame leaves
  // `commands` as it was.
  bool SubmitSwapping(std::vector<DrawCommand>& commands, Color clear);
  // Commands that a later frame will draw (hidden art that a tap shows): PrepareNext puts each
  // one's texture on the device as drawing it would, scaled copy included, and the device copy
  // is then kept, as if shown every frame, until a frame draws it or the texture goes. A
  // picture kept only as its file bytes is decoded on the thread pool from here on, so that its
  // turn takes the pixels ready rather than decoding them on this thread.
  void Prepare(std::vector<DrawCommand> commands);
  // A streaming device texture of `width` x `height` pixels for a video picture that a screen
  // not shown yet will draw at that size (TextureCache::ReserveStream), made by PrepareNext in a
  // frame of its own once the commands before it are on the device. The first streamable texture
  // written at that size takes it. Nothing where pictures go through memory.
  void PrepareStream(int width, int height);
  // The size of that device texture while it is made and not taken; 0 x 0 otherwise (tests).
  std::pair<int, int> preparedStream() const;
  // Prepares the next of them; true while more wait. The render step calls it once a frame.
  bool PrepareNext();
  // For the writer of a streamable texture about to write an opaque picture at a size the
  // device has not shown it at: the streaming device texture to write it into, lent to the
  // texture (TextureCache::StreamAhead); nullptr where pictures go through memory.
  std::shared_ptr<TextureStream> StreamAhead(const std::shared_ptr<const Texture>& texture);
  // Writes the last submitted frame as a PNG; false and a logged error on failure.
  bool SaveScreenshot(const std::filesystem::path& file);
  // The last submitted frame as RGBA pixels, row 0 at the top (tests); nullptr and a logged
  // error when it cannot be read. A frame not drawn yet is drawn first, with its textures'
  // pixels as they are now: a texture changed since Submit shows its change (submit again).
  std::shared_ptr<Texture> ReadPixels();
  // Device textures held now (tests): one per live texture drawn since the renderer was made.
  size_t cachedTextureCount() const;
  // Frames drawn into the target since creation (tests): headless, only the frames read.
  uint64_t drawnFrames() const;
  // Frames drawn by their damage alone, and those of them that differed from a full redraw
  // (counted with checkDamage only) since creation.
  uint64_t damageFrames() const;
  uint64_t damageMismatches() const;

  // Feeds this frame's SDL events into engine::Input (pointer, keys, window size changes);
  // a quit request (window closed) asks the runtime to quit.
  void PumpEvents();
  // Waits for an SDL event or until `deadline` (the main loop's wait between frames); headless,
  // waits on the runtime's event queue.
  void WaitUntil(std::chrono::steady_clock::time_point deadline);

 private:
  struct Impl;
  explicit Graphics(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> _impl;
};

// Makes `runtime` pump `graphics`' events in its input step and wait with its WaitUntil between
// frames. The render step is the caller's (the UI's composer calls Submit). The steps do nothing
// once `graphics` is destroyed (the runtime then waits on its own queue). Main thread only.
void InstallGraphics(Runtime& runtime, Graphics& graphics);

// The screen's size in pixels: the current Graphics' drawable, or 1920 x 1080 without one.
// Main thread only.
class Screen {
 public:
  static int width();
  static int height();
};

}  // namespace engine
