#pragma once
// BlendFill: a rectangle of one translucent colour blended straight into a 32-bit surface, with
// the arithmetic of SDL 2's software renderer (SDL_BLENDMODE_BLEND: each channel, alpha
// included, becomes d * (255 - a) / 255 + c * a / 255; a format without alpha gets its unused
// byte cleared), so that its pixels are SDL's own. SDL's per-pixel loop takes about 6 ms for the dark
// shade over a 1751x1001 picture; this one works on four pixels at a time in about 1 ms.
// Internal to the render layer. The caller flushes the renderer that draws into `surface`
// first.

#include <SDL2/SDL.h>

namespace engine {

// Blends `color` over `rect` (SDL's top-left pixels, the renderer's float rectangle; within
// `clip` when given, and the surface). False, having drawn nothing, when the surface's format is
// not 32 bits with a whole byte per channel (the caller then lets SDL draw it).
bool BlendFill(SDL_Surface& surface, const SDL_FRect& rect, const SDL_Rect* clip, SDL_Color color);

// A plain copy of opaque pixels of the surface's own format followed by BlendFill over them, in
// one pass: each pixel of `area` (within the surface) becomes the blend of `color` over the
// pixel at the same place of `source` (its top-left pixel, rows `sourcePitch` bytes apart), the
// bytes SDL's row copy and then its blend give. False, having drawn nothing, for a format
// BlendFill refuses or an area outside the surface.
bool BlendCopy(SDL_Surface& surface, const SDL_Rect& area, const uint8_t* source, int sourcePitch, SDL_Color color);

}  // namespace engine
