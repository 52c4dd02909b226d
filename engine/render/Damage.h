#pragma once
// Damage: where two frames' draw lists can differ on screen, so that a target that keeps its
// pixels from one frame to the next (SDL's software renderer, a GPU canvas) redraws only there.
//
// Each frame's list is compared with the last one: the commands both lists share at their start
// and at their end are left alone, and of the ones between (a changed picture, a moved, turned,
// recoloured, shown or hidden graphic) the pixels each can touch, before and after, are damage.
// When a graphic is shown or hidden the lists differ in length: the commands between are then
// aligned (the longest sequence of commands equal in both, in order), so that the ones drawn
// the same on either side of the shown or hidden one are left alone as well, and each stretch
// between two of them is compared pair by pair when it has as many commands in both lists (a
// video's next picture there still damages only its place), else damaged whole (the talk
// bubble that blinks over the player's controls damaged the whole window every 0.7 s before).
// A quad whose texture's content alone changed (a video's next picture) drawn as an upright copy
// damages exactly the pixels it is copied to, so that an opaque picture covers its damage.
// A pixel outside them is drawn by the same commands in the same order in both frames, so it
// keeps its value: redrawing the damage alone gives the frame a full redraw gives, as long as
// every draw inside a clip rectangle produces the pixels a full draw produces there (the
// drawer's job, see CommandDrawer). A drawer that knows which pixels a command draws opaque
// (Occluder) narrows the damage further: what an unchanged later command paints over with opaque
// pixels keeps its value too. Internal to the render layer.

#include <SDL2/SDL.h>

#include <span>
#include <vector>

#include "engine/render/Graphics.h"

namespace engine {

class Damage {
 public:
  // At most this many rectangles: more are merged into their neighbours.
  static constexpr size_t kMaxRectangles = 8;

  // The pixels a command draws opaque whatever lies under them. A pixel that a command drawn
  // the same in both frames paints that way shows that command's pixel and whatever the commands
  // after it draw there; each of those that changed damages the pixel itself, so the damage of
  // the changes before it may leave the pixel out (the controls' bar over a playing picture).
  class Occluder {
   public:
    // `rect` (SDL's top-left pixels) less a band along its edges that `command` paints with
    // opaque pixels; `rect` itself when it hides no whole band.
    virtual SDL_Rect Uncovered(const DrawCommand& command, const SDL_Rect& rect) const = 0;

   protected:
    ~Occluder() = default;
  };

  // The pixels (SDL's top-left coordinates, within `width` x `height`) that `command` can touch:
  // its corners' bounding box, widened by the rounding of SDL's rasterisers, within its clip.
  // Empty (w or h 0) when it touches none.
  static SDL_Rect Bounds(const DrawCommand& command, int width, int height);
  // The rectangles outside which `next` draws the pixels `previous` drew; empty when the lists
  // are equal. Rectangles do not overlap.
  static std::vector<SDL_Rect> Between(std::span<const DrawCommand> previous, std::span<const DrawCommand> next,
                                       int width, int height);
  // The same into `out` (cleared first), keeping its storage: the per-frame form. With an
  // `occluder`, each change's rectangles leave out what the commands after it that are the same
  // in both frames hide (Occluder).
  static void Between(std::span<const DrawCommand> previous, std::span<const DrawCommand> next, int width,
                      int height, std::vector<SDL_Rect>& out, const Occluder* occluder = nullptr);
  // `rects` with overlapping ones joined into their bounding box, then the pairs that add the
  // least area joined until at most kMaxRectangles are left; empty rectangles dropped.
  static std::vector<SDL_Rect> Merge(std::vector<SDL_Rect> rects);
  static void MergeInPlace(std::vector<SDL_Rect>& rects);
};

}  // namespace engine
