#pragma once
// CommandDrawer: draws a frame's DrawCommands into an SDL renderer. Engine screen coordinates
// (origin bottom left, y up; uv (0, 0) at the texture's bottom left) are flipped to SDL's top-left
// origin here, and nowhere else.
//
// Each quad takes the cheapest path that draws it exactly:
//  - an unrotated quad of one colour without a texture is a filled rectangle;
//  - a textured rectangle of one colour, upright or turned, is a copy of a texture rectangle (on
//    the software renderer a plain or scaled blit, or SDL's surface rotation). An upright copy
//    covers whole pixels, each edge rounded to the nearest; one texel more than its place is
//    left out rather than scaled (video pictures converted at even sides). On the software
//    renderer a scaled upright copy is a plain copy of the texture scaled once to its place
//    (TextureCache::Scaled), and a blended one leaves out the texture's fully transparent tiles
//    (TextureCache::Coverage): the TV frame over a playing picture costs its border only. SDL 2.26's software
//    geometry path maps uv 0..1 onto texel centres 0..size-1 from whole-texel corners, which
//    shows on small textures, and its detection of upright quads loses quarter turns;
//  - anything else (per-corner colours, shapes that are not rectangles, untextured turned quads)
//    is geometry; consecutive such quads with the same texture, clip and blending go to SDL as
//    one call.
// Opaque quads (an opaque texture, or none, and alpha 1 at every corner) are drawn without
// blending: on the software renderer a blended full-screen fill costs about 20 times a plain one.
// When such a quad, upright and unclipped, covers the whole output (a full-window video), the
// clear and the commands before it are skipped: none of their pixels would show.
// A damaged region that a streamed picture covers under a translucent fill (the shade under the
// player's controls) gets the picture's copy and the fill in one pass over its pixels, where
// nothing drawn between the two shows (DrawShaded); a full redraw draws them one by one, so the
// damage check compares the two ways.
// Internal to the render layer.
//
// Main thread only.

#include <SDL2/SDL.h>

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/TextureCache.h"

namespace engine {

class CommandDrawer {
 public:
  // Clears the renderer's output (`outputWidth` x `outputHeight` pixels) to `clear` and draws
  // `commands` over it, textures coming from `cache`.
  void Draw(SDL_Renderer* renderer, TextureCache& cache, std::span<const DrawCommand> commands, Color clear,
            int outputWidth, int outputHeight);
  // Redraws only `regions` (SDL's top-left pixels) of an output that holds another frame: each
  // is filled with `clear`, and the commands that touch it (Damage::Bounds) are drawn clipped
  // to it. Inside a region the pixels equal those Draw gives: fills, plain copies and geometry
  // are the same clipped or not, and scaled upright copies come from a scaled copy of their
  // texture (TextureCache::Scaled), so they are plain copies too.
  void DrawRegions(SDL_Renderer* renderer, TextureCache& cache, std::span<const DrawCommand> commands, Color clear,
                   int outputWidth, int outputHeight, std::span<const SDL_Rect> regions);
  // The surface a software renderer draws into (nullptr: none, a GPU renderer): translucent
  // fills are then blended into it directly (BlendFill), with SDL's arithmetic at a sixth of
  // its cost. Set before each Draw or DrawRegions.
  void SetSurface(SDL_Surface* surface) { _surface = surface; }
  // Puts `command`'s texture on the device as drawing it would, its copy scaled to the drawn
  // size included, without drawing anything.
  void Prepare(TextureCache& cache, const DrawCommand& command, int outputHeight);
  // The pixels (SDL's top-left coordinates, before clipping) `command` covers when it is drawn
  // as an upright copy of its texture, exactly; nullopt when it is drawn another way.
  static std::optional<SDL_Rect> UprightCopyPixels(const DrawCommand& command, int outputHeight);
  // `rect` (SDL's top-left pixels) less the band along its top, bottom, left or right edge that
  // drawing `command` sets to opaque pixels whatever was under them (Damage::Occluder): a fill
  // or upright copy of an opaque texture at alpha 1, or the opaque tiles (TextureCache::Coverage)
  // of an unscaled upright copy at alpha 1; `rect` itself when it hides no whole band.
  static SDL_Rect Uncovered(TextureCache& cache, const DrawCommand& command, const SDL_Rect& rect,
                            int outputHeight);

 private:
  // What a run of geometry shares.
  struct BatchKey {
    SDL_Texture* texture = nullptr;
    std::optional<SDL_Rect> clip;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    bool operator==(const BatchKey& other) const;
  };

  // Where a rectangular quad (possibly turned or mirrored) lands: SDL's destination rectangle
  // before turning about its centre, the clockwise turn in degrees, and whether it is mirrored
  // top to bottom (a left-right mirror is the same turned half a turn).
  struct Placement {
    SDL_FRect destination;
    double degrees = 0;
    bool mirroredV = false;
  };

  // A textured rectangle drawn as a copy of the texture rectangle `source`.
  struct Copy {
    SDL_Rect source;
    Placement placement;
    int flip = SDL_FLIP_NONE;  // SDL_RendererFlip bits
  };

  static TextureCache::Device ScaledForCopy(TextureCache& cache, const DrawCommand& command, Copy& copy);
  static std::optional<Placement> PlaceRectangle(const std::array<Vertex2D, 4>& corners, int outputHeight);
  // How a textured quad of one colour is drawn as a copy; nullopt when it is not a rectangle
  // or samples outside its texture (the geometry path draws it).
  static std::optional<Copy> PlanCopy(const DrawCommand& command, int outputHeight);
  // Where an upright untextured quad lands, in SDL's top-left pixel coordinates.
  static SDL_FRect FillDestination(const DrawCommand& command, int outputHeight);
  // The index of the last command that hides the whole output under opaque pixels.
  // The index of the last command that hides all of `area` under opaque pixels.
  static std::optional<size_t> LastCover(TextureCache& cache, std::span<const DrawCommand> commands,
                                         const SDL_Rect& area, int outputHeight);
  static bool Covers(TextureCache& cache, const DrawCommand& command, const SDL_Rect& area, int outputHeight);
  void Clear(SDL_Renderer* renderer, Color clear);
  // Where an upright copy at its drawn size lands (within its clip) and which of its pixels are
  // opaque: all of them (`coverage` nullptr) or its Coverage's opaque tiles, texel (x, y) at
  // pixel (x, y) + texelToPixel; nullopt for a quad drawn another way.
  struct Tiles {
    SDL_Rect drawn;
    SDL_Point texelToPixel;
    const TextureCache::Coverage* coverage = nullptr;
  };
  static std::optional<Tiles> TilesOf(TextureCache& cache, const DrawCommand& command, int outputHeight);
  // A region that an opaque picture in the surface's format covers under a translucent fill
  // (the shade under the controls) is drawn with the picture's copy and the fill in one pass
  // (BlendCopy) where nothing between the two shows, and as usual around that; false, having
  // drawn nothing, when the region is not like that.
  bool DrawShaded(SDL_Renderer* renderer, TextureCache& cache, std::span<const DrawCommand> commands, Color clear,
                  const SDL_Rect& region, int outputWidth, int outputHeight);
  // Draws `commands` from the first that hides `area` (the output, or a region of it), each
  // clipped to `region` when there is one.
  void DrawOver(SDL_Renderer* renderer, TextureCache& cache, std::span<const DrawCommand> commands, Color clear,
                const SDL_Rect& area, bool region, int outputWidth, int outputHeight);
  // Draws each of `commands` (clipped to `area` when `region`; only those that touch it).
  void DrawEach(SDL_Renderer* renderer, TextureCache& cache, std::span<const DrawCommand> commands,
                const SDL_Rect& area, bool region, int outputWidth, int outputHeight);
  void DrawOne(SDL_Renderer* renderer, TextureCache& cache, const DrawCommand& command, const BatchKey& key,
               int outputHeight);
  bool DrawFill(SDL_Renderer* renderer, const DrawCommand& command, const BatchKey& key, int outputHeight);
  bool DrawCopy(SDL_Renderer* renderer, TextureCache& cache, const DrawCommand& command, const BatchKey& key,
                int outputHeight);
  // A blended upright copy of `source` at its own size to `destination`, in pieces: the tiles
  // that show (coverage), within `clip`; opaque ones plainly when the copy's alpha is full.
  void CopyShownTiles(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& source,
                      const SDL_FRect& destination, const TextureCache::Coverage& coverage,
                      const std::optional<SDL_Rect>& clip, bool fullAlpha);
  void Append(const DrawCommand& command, int outputHeight);
  void Flush(SDL_Renderer* renderer);
  static void SetClip(SDL_Renderer* renderer, const std::optional<SDL_Rect>& clip);
  void LogRefusal(int result);

  SDL_Surface* _surface = nullptr;
  BatchKey _key;  // of the geometry waiting in _vertices
  std::vector<SDL_Vertex> _vertices;
  std::vector<int> _indices;
  bool _errorLogged = false;  // one log line for a renderer that refuses to draw
};

}  // namespace engine
