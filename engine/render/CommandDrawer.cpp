#include "engine/render/CommandDrawer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/BlendFill.h"
#include "engine/render/Damage.h"

namespace engine {

namespace {

Uint8 ToByte(float channel) { return static_cast<Uint8>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)); }

SDL_Color ToSdl(Color color) { return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)}; }

int Round(float value) { return static_cast<int>(std::lround(value)); }

// The clip rectangle in SDL's top-left pixel coordinates, edges rounded to whole pixels.
SDL_Rect ClipToSdl(const Rect& clip, int outputHeight) {
  int left = Round(clip.xMin());
  int right = Round(clip.xMax());
  int top = outputHeight - Round(clip.yMax());
  int bottom = outputHeight - Round(clip.yMin());
  return {left, top, right - left, bottom - top};
}

SDL_Vertex ToSdl(const Vertex2D& vertex, int outputHeight) {
  return {{vertex.position.x, static_cast<float>(outputHeight) - vertex.position.y},
          ToSdl(vertex.color),
          {vertex.uv.x, 1.0f - vertex.uv.y}};
}

// Corner order: bottom left, top left, top right, bottom right.
bool PositionsUpright(const std::array<Vertex2D, 4>& c) {
  return c[0].position.x == c[1].position.x && c[2].position.x == c[3].position.x &&
         c[0].position.y == c[3].position.y && c[1].position.y == c[2].position.y;
}

bool UvUpright(const std::array<Vertex2D, 4>& c) {
  return c[0].uv.x == c[1].uv.x && c[2].uv.x == c[3].uv.x && c[0].uv.y == c[3].uv.y && c[1].uv.y == c[2].uv.y;
}

bool OneColor(const std::array<Vertex2D, 4>& c) {
  return c[0].color == c[1].color && c[1].color == c[2].color && c[2].color == c[3].color;
}

bool AllOpaque(const std::array<Vertex2D, 4>& c) {
  return std::ranges::all_of(c, [](const Vertex2D& v) { return ToByte(v.color.a) == 255; });
}

}  // namespace

std::optional<CommandDrawer::Placement> CommandDrawer::PlaceRectangle(const std::array<Vertex2D, 4>& c,
                                                                      int outputHeight) {
  Vector2 across = c[3].position - c[0].position;  // along the bottom edge
  Vector2 up = c[1].position - c[0].position;      // along the left edge
  Vector2 opposite = c[2].position - c[3].position;
  float width = std::hypot(across.x, across.y), height = std::hypot(up.x, up.y);
  float tolerance = 1e-3f * std::max(width, height);
  bool parallelogram = std::fabs(opposite.x - up.x) <= tolerance && std::fabs(opposite.y - up.y) <= tolerance;
  float dot = across.x * up.x + across.y * up.y;
  if (width <= 0 || height <= 0 || !parallelogram || std::fabs(dot) > tolerance * std::max(width, height)) {
    return std::nullopt;
  }
  Placement placement;
  Vector2 center = (c[0].position + c[2].position) * 0.5f;
  float sdlCenterY = static_cast<float>(outputHeight) - center.y;
  placement.destination = {center.x - width / 2, sdlCenterY - height / 2, width, height};
  // Engine angles turn anticlockwise with y up; SDL's turn clockwise with y down: the same on
  // screen. Whole quarter turns are snapped so that they stay exact.
  double degrees = -std::atan2(across.y, across.x) * 180.0 / 3.14159265358979323846;
  double quarter = std::round(degrees / 90.0) * 90.0;
  placement.degrees = std::fabs(degrees - quarter) < 1e-3 ? quarter : degrees;
  placement.degrees = std::fmod(placement.degrees + 360.0, 360.0);
  // Left edge pointing down from the bottom edge: the rectangle is mirrored top to bottom.
  placement.mirroredV = across.x * up.y - across.y * up.x < 0;
  return placement;
}

bool CommandDrawer::BatchKey::operator==(const BatchKey& other) const {
  if (texture != other.texture || blend != other.blend || clip.has_value() != other.clip.has_value()) {
    return false;
  }
  return !clip ||
         (clip->x == other.clip->x && clip->y == other.clip->y && clip->w == other.clip->w && clip->h == other.clip->h);
}

void CommandDrawer::Draw(SDL_Renderer* renderer, TextureCache& cache, std::span<const DrawCommand> commands,
                         Color clear, int outputWidth, int outputHeight) {
  DrawOver(renderer, cache, commands, clear, {0, 0, outputWidth, outputHeight}, false, outputWidth, outputHeight);
}

void CommandDrawer::DrawRegions(SDL_Renderer* renderer, TextureCache& cache, std::span<const DrawCommand> commands,
                                Color clear, int outputWidth, int outputHeight, std::span<const SDL_Rect> regions) {
  for (const SDL_Rect& region : regions) {
    if (!DrawShaded(renderer, cache, commands, clear, region, outputWidth, outputHeight)) {
      DrawOver(renderer, cache, commands, clear, region, true, outputWidth, outputHeight);
    }
  }
}

void CommandDrawer::DrawOver(SDL_Renderer* renderer, TextureCache& cache, std::span<const DrawCommand> commands,
                             Color clear, const SDL_Rect& area, bool region, int outputWidth, int outputHeight) {
  std::optional<size_t> cover = LastCover(cache, commands, area, outputHeight);
  if (!cover && !region) {
    Clear(renderer, clear);
  } else if (!cover) {
    // A clear ignores the clip rectangle: a plain fill of the region sets the same pixels.
    SDL_Color c = ToSdl(clear);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    LogRefusal(SDL_RenderFillRect(renderer, &area));
  }
  DrawEach(renderer, cache, commands.subspan(cover.value_or(0)), area, region, outputWidth, outputHeight);
}

void CommandDrawer::DrawEach(SDL_Renderer* renderer, TextureCache& cache, std::span<const DrawCommand> commands,
                             const SDL_Rect& area, bool region, int outputWidth, int outputHeight) {
  _key = {};
  for (const DrawCommand& command : commands) {
    if (region) {
      SDL_Rect bounds = Damage::Bounds(command, outputWidth, outputHeight);
      if (!SDL_HasIntersection(&bounds, &area)) {
        continue;
      }
    }
    BatchKey key;
    TextureCache::Device device{.opaque = true};
    if (command.texture) {
      // A parked texture stays parked when its scaled copy is what is drawn (DrawCopy).
      device = cache.Get(command.texture, false);
      if (!device.texture && !device.parked) {
        continue;  // nothing to show: no pixels, or the device refused the texture (logged)
      }
      key.texture = device.texture;
    }
    bool opaque = device.opaque;
    if (command.clip) {
      key.clip = ClipToSdl(*command.clip, outputHeight);
    }
    if (region) {
      SDL_Rect clipped = area;
      if (key.clip && !SDL_IntersectRect(&*key.clip, &area, &clipped)) {
        continue;
      }
      key.clip = clipped;
    }
    if (key.clip && (key.clip->w <= 0 || key.clip->h <= 0)) {
      continue;
    }
    key.blend = opaque && AllOpaque(command.corners) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    DrawOne(renderer, cache, command, key, outputHeight);
  }
  Flush(renderer);
}

std::optional<size_t> CommandDrawer::LastCover(TextureCache& cache, std::span<const DrawCommand> commands,
                                               const SDL_Rect& area, int outputHeight) {
  for (size_t i = commands.size(); i-- > 0;) {
    if (Covers(cache, commands[i], area, outputHeight)) {
      return i;
    }
  }
  return std::nullopt;
}

// Drawn without blending over every pixel of `area`: an upright copy of an opaque texture or a
// fill, of one opaque colour, unclipped (or clipped to no less than the area).
bool CommandDrawer::Covers(TextureCache& cache, const DrawCommand& command, const SDL_Rect& target,
                           int outputHeight) {
  auto coversArea = [&target](float x, float y, float width, float height) {
    return x <= float(target.x) && y <= float(target.y) && x + width >= float(target.x + target.w) &&
           y + height >= float(target.y + target.h);
  };
  if (command.clip) {
    SDL_Rect clip = ClipToSdl(*command.clip, outputHeight);
    if (!coversArea(float(clip.x), float(clip.y), float(clip.w), float(clip.h))) {
      return false;
    }
  }
  const auto& c = command.corners;
  if (!OneColor(c) || ToByte(c[0].color.a) != 255) {
    return false;
  }
  SDL_FRect area;
  if (command.texture) {
    std::optional<Copy> copy = PlanCopy(command, outputHeight);
    if (!copy || copy->placement.degrees != 0.0 || copy->flip != SDL_FLIP_NONE) {
      return false;
    }
    area = copy->placement.destination;
  } else {
    if (!PositionsUpright(c)) {
      return false;
    }
    area = FillDestination(command, outputHeight);
    // SDL truncates a fill's corner and size to whole pixels.
    area = {std::trunc(area.x), std::trunc(area.y), std::trunc(area.w), std::trunc(area.h)};
  }
  // The texture is asked for last, and only for a quad that covers the area.
  return coversArea(area.x, area.y, area.w, area.h) && (!command.texture || cache.Get(command.texture, false).opaque);
}

void CommandDrawer::Clear(SDL_Renderer* renderer, Color clear) {
  SDL_Color c = ToSdl(clear);
  SDL_RenderSetClipRect(renderer, nullptr);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer);
}

void CommandDrawer::DrawOne(SDL_Renderer* renderer, TextureCache& cache, const DrawCommand& command,
                            const BatchKey& key, int outputHeight) {
  bool oneColor = OneColor(command.corners);
  if (oneColor && !command.texture && PositionsUpright(command.corners) &&
      DrawFill(renderer, command, key, outputHeight)) {
    return;
  }
  if (oneColor && command.texture && DrawCopy(renderer, cache, command, key, outputHeight)) {
    return;
  }
  BatchKey batch = key;
  if (command.texture) {
    batch.texture = cache.Get(command.texture).texture;  // the full-size texture, made again when parked
    if (!batch.texture) {
      return;
    }
  }
  if (!(batch == _key)) {
    Flush(renderer);
    _key = batch;
  }
  Append(command, outputHeight);
}

SDL_FRect CommandDrawer::FillDestination(const DrawCommand& command, int outputHeight) {
  const auto& c = command.corners;
  float x0 = c[0].position.x, x1 = c[2].position.x, y0 = c[0].position.y, y1 = c[2].position.y;
  return {std::min(x0, x1), static_cast<float>(outputHeight) - std::max(y0, y1), std::fabs(x1 - x0),
          std::fabs(y1 - y0)};
}

bool CommandDrawer::DrawFill(SDL_Renderer* renderer, const DrawCommand& command, const BatchKey& key,
                             int outputHeight) {
  Flush(renderer);
  SDL_FRect destination = FillDestination(command, outputHeight);
  SDL_Color color = ToSdl(command.corners[0].color);
  if (_surface && key.blend == SDL_BLENDMODE_BLEND && SDL_RenderFlush(renderer) == 0 &&
      BlendFill(*_surface, destination, key.clip ? &*key.clip : nullptr, color)) {
    return true;
  }
  SetClip(renderer, key.clip);
  SDL_SetRenderDrawBlendMode(renderer, key.blend);
  SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
  LogRefusal(SDL_RenderFillRectF(renderer, &destination));
  return true;
}

std::optional<CommandDrawer::Copy> CommandDrawer::PlanCopy(const DrawCommand& command, int outputHeight) {
  const auto& c = command.corners;
  std::optional<Placement> placement = PlaceRectangle(c, outputHeight);
  if (!placement || !UvUpright(c)) {
    return std::nullopt;
  }
  float u0 = c[0].uv.x, u1 = c[2].uv.x, v0 = c[0].uv.y, v1 = c[2].uv.y;
  auto inUnit = [](float value) { return value >= 0.0f && value <= 1.0f; };
  if (!inUnit(u0) || !inUnit(u1) || !inUnit(v0) || !inUnit(v1)) {
    return std::nullopt;  // outside the texture: left to the geometry path
  }
  float width = static_cast<float>(command.texture->width());
  float height = static_cast<float>(command.texture->height());
  int left = Round(std::min(u0, u1) * width), right = Round(std::max(u0, u1) * width);
  int top = Round((1.0f - std::max(v0, v1)) * height), bottom = Round((1.0f - std::min(v0, v1)) * height);
  if (right <= left || bottom <= top) {
    return std::nullopt;  // less than a texel: the geometry path samples it
  }
  bool flipH = u1 < u0;
  bool flipV = (v1 < v0) != placement->mirroredV;
  if (placement->degrees == 0.0) {
    // Upright: whole pixels, each edge rounded (PixelSpan), so that what a copy covers does
    // not depend on SDL truncating a fractional rectangle.
    float xMin = std::min(c[0].position.x, c[2].position.x), xMax = std::max(c[0].position.x, c[2].position.x);
    float yMin = std::min(c[0].position.y, c[2].position.y), yMax = std::max(c[0].position.y, c[2].position.y);
    float x = float(std::lround(xMin)), y = float(outputHeight - std::lround(yMax));
    placement->destination = {x, y, float(PixelSpan(xMin, xMax)), float(PixelSpan(yMin, yMax))};
    // A picture one texel larger than its place (video converted at even sides) is copied
    // without scaling, its last column or row left out.
    int width = int(placement->destination.w), height = int(placement->destination.h);
    if (right - left == width + 1) {
      (flipH ? left : right) -= 1;
    }
    if (bottom - top == height + 1) {
      (flipV ? top : bottom) -= 1;
    }
    if (width <= 0 || height <= 0) {
      return std::nullopt;  // less than a pixel: the geometry path samples it
    }
  }
  return Copy{.source = {left, top, right - left, bottom - top},
              .placement = *placement,
              .flip = (flipH ? SDL_FLIP_HORIZONTAL : 0) | (flipV ? SDL_FLIP_VERTICAL : 0)};
}

void CommandDrawer::Prepare(TextureCache& cache, const DrawCommand& command, int outputHeight) {
  TextureCache::Device device = cache.Get(command.texture, false);
  if ((!device.texture && !device.parked) || !OneColor(command.corners)) {
    return;  // nothing to show, or drawn as geometry from the texture itself
  }
  if (std::optional<Copy> copy = PlanCopy(command, outputHeight)) {
    ScaledForCopy(cache, command, *copy);
  }
}

// An upright copy drawn at another size comes from a copy of the texture scaled to that size
// (TextureCache::Scaled), which `copy` then reads from whole; any other from the full-size
// texture (made again when parked), counted as drawn.
TextureCache::Device CommandDrawer::ScaledForCopy(TextureCache& cache, const DrawCommand& command, Copy& copy) {
  const SDL_FRect& destination = copy.placement.destination;
  bool upright = copy.placement.degrees == 0.0 && copy.flip == SDL_FLIP_NONE;
  if (upright && (copy.source.w != int(destination.w) || copy.source.h != int(destination.h))) {
    TextureCache::Device scaled = cache.Scaled(command.texture, copy.source, int(destination.w), int(destination.h));
    if (scaled.texture) {
      copy.source = {0, 0, int(destination.w), int(destination.h)};
      return scaled;
    }
  }
  TextureCache::Device device = cache.Get(command.texture);
  // A video picture uploaded as YUV planes sits on the device at its own size, not at the
  // texture's (its drawn size): the texel rectangle is measured again against the device
  // texture, each edge rounded.
  int deviceWidth = 0, deviceHeight = 0;
  int width = command.texture->width(), height = command.texture->height();
  if (device.texture && SDL_QueryTexture(device.texture, nullptr, nullptr, &deviceWidth, &deviceHeight) == 0 &&
      (deviceWidth != width || deviceHeight != height) && width > 0 && height > 0) {
    SDL_Rect& s = copy.source;
    auto across = [&](int x) { return int(std::lround(double(x) * deviceWidth / width)); };
    auto down = [&](int y) { return int(std::lround(double(y) * deviceHeight / height)); };
    s = {across(s.x), down(s.y), std::max(1, across(s.x + s.w) - across(s.x)), std::max(1, down(s.y + s.h) - down(s.y))};
  }
  return device;
}

std::optional<SDL_Rect> CommandDrawer::UprightCopyPixels(const DrawCommand& command, int outputHeight) {
  if (!command.texture || !OneColor(command.corners)) {
    return std::nullopt;
  }
  std::optional<Copy> copy = PlanCopy(command, outputHeight);
  if (!copy || copy->placement.degrees != 0.0) {
    return std::nullopt;
  }
  const SDL_FRect& place = copy->placement.destination;
  return SDL_Rect{int(place.x), int(place.y), int(place.w), int(place.h)};
}

namespace {

// `rect` less its rows from the top and from the bottom, then its columns from the left and from
// the right, in steps that `hidden` holds, each step ending at the next multiple of `step` past
// `origin` (a tile's edge) or at the rectangle's edge.
template <typename Hidden>
SDL_Rect TrimEdges(SDL_Rect rect, SDL_Point origin, int step, const Hidden& hidden) {
  auto nextEdge = [step](int at, int from) {  // the first tile edge above `at`
    int offset = at - from;
    int tile = offset >= 0 ? offset / step : -((-offset + step - 1) / step);
    return from + (tile + 1) * step;
  };
  auto lastEdge = [step](int at, int from) {  // the last tile edge below `at`
    int offset = at - from;
    int tile = offset > 0 ? (offset - 1) / step : -((-offset) / step + 1);
    return from + tile * step;
  };
  for (int top = rect.y; rect.h > 0; top = rect.y) {
    int end = std::min(rect.y + rect.h, nextEdge(top, origin.y));
    if (!hidden(SDL_Rect{rect.x, top, rect.w, end - top})) {
      break;
    }
    rect = {rect.x, end, rect.w, rect.y + rect.h - end};
  }
  while (rect.h > 0) {
    int bottom = rect.y + rect.h, start = std::max(rect.y, lastEdge(bottom, origin.y));
    if (!hidden(SDL_Rect{rect.x, start, rect.w, bottom - start})) {
      break;
    }
    rect.h = start - rect.y;
  }
  for (int left = rect.x; rect.h > 0 && rect.w > 0; left = rect.x) {
    int end = std::min(rect.x + rect.w, nextEdge(left, origin.x));
    if (!hidden(SDL_Rect{left, rect.y, end - left, rect.h})) {
      break;
    }
    rect = {end, rect.y, rect.x + rect.w - end, rect.h};
  }
  while (rect.h > 0 && rect.w > 0) {
    int right = rect.x + rect.w, start = std::max(rect.x, lastEdge(right, origin.x));
    if (!hidden(SDL_Rect{start, rect.y, right - start, rect.h})) {
      break;
    }
    rect.w = start - rect.x;
  }
  if (rect.w <= 0 || rect.h <= 0) {
    rect.w = rect.h = 0;
  }
  return rect;
}

// `rect` less what `opaque` hides of it along one edge: rows when it spans the rectangle's width,
// then columns when it spans its height.
SDL_Rect TrimByRect(SDL_Rect rect, const SDL_Rect& opaque) {
  int left = rect.x, right = rect.x + rect.w, top = rect.y, bottom = rect.y + rect.h;
  int oLeft = opaque.x, oRight = opaque.x + opaque.w, oTop = opaque.y, oBottom = opaque.y + opaque.h;
  if (oLeft <= left && oRight >= right) {
    if (oTop <= top && oBottom > top) {
      top = oBottom;
    } else if (oBottom >= bottom && oTop < bottom) {
      bottom = oTop;
    }
  }
  if (top < bottom && oTop <= top && oBottom >= bottom) {
    if (oLeft <= left && oRight > left) {
      left = oRight;
    } else if (oRight >= right && oLeft < right) {
      right = oLeft;
    }
  }
  if (left >= right || top >= bottom) {
    return {left, top, 0, 0};
  }
  return {left, top, right - left, bottom - top};
}

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

std::optional<CommandDrawer::Tiles> CommandDrawer::TilesOf(TextureCache& cache, const DrawCommand& command,
                                                          int outputHeight) {
  if (!command.texture || !OneColor(command.corners)) {
    return std::nullopt;
  }
  std::optional<Copy> copy = PlanCopy(command, outputHeight);
  if (!copy || copy->placement.degrees != 0.0 || copy->flip != SDL_FLIP_NONE) {
    return std::nullopt;
  }
  TextureCache::Device device = ScaledForCopy(cache, command, *copy);
  const SDL_FRect& place = copy->placement.destination;
  Tiles tiles{.drawn = {int(place.x), int(place.y), int(place.w), int(place.h)},
              .texelToPixel = {int(place.x) - copy->source.x, int(place.y) - copy->source.y},
              .coverage = device.opaque ? nullptr : device.coverage};
  bool unscaled = copy->source.w == tiles.drawn.w && copy->source.h == tiles.drawn.h;
  if (!device.texture || (!device.opaque && (!unscaled || !device.coverage))) {
    return std::nullopt;
  }
  if (command.clip) {
    SDL_Rect clip = ClipToSdl(*command.clip, outputHeight), within{0, 0, 0, 0};
    SDL_IntersectRect(&tiles.drawn, &clip, &within);
    tiles.drawn = within;
  }
  return tiles;
}

SDL_Rect CommandDrawer::Uncovered(TextureCache& cache, const DrawCommand& command, const SDL_Rect& rect,
                                  int outputHeight) {
  const auto& c = command.corners;
  if (!OneColor(c) || ToByte(c[0].color.a) != 255) {
    return rect;  // blended over what is under it
  }
  if (!command.texture) {
    if (!PositionsUpright(c)) {
      return rect;
    }
    // SDL truncates a fill's corner and size to whole pixels.
    SDL_FRect area = FillDestination(command, outputHeight);
    SDL_Rect drawn{int(std::trunc(area.x)), int(std::trunc(area.y)), int(std::trunc(area.w)), int(std::trunc(area.h))};
    if (command.clip) {
      SDL_Rect clip = ClipToSdl(*command.clip, outputHeight), within{0, 0, 0, 0};
      SDL_IntersectRect(&drawn, &clip, &within);
      drawn = within;
    }
    return TrimByRect(rect, drawn);
  }
  std::optional<Tiles> tiles = TilesOf(cache, command, outputHeight);
  if (!tiles) {
    return rect;
  }
  if (!tiles->coverage) {
    return TrimByRect(rect, tiles->drawn);
  }
  // Opaque tiles of a copy at full alpha are copied plainly (CopyShownTiles).
  const TextureCache::Coverage& coverage = *tiles->coverage;
  const SDL_Rect& drawn = tiles->drawn;
  const SDL_Point offset = tiles->texelToPixel;
  constexpr int kTile = TextureCache::Coverage::kTile;
  return TrimEdges(rect, offset, kTile, [&](const SDL_Rect& band) {
    if (!Contains(drawn, band)) {
      return false;
    }
    int column0 = (band.x - offset.x) / kTile, column1 = (band.x + band.w - 1 - offset.x) / kTile;
    int row0 = (band.y - offset.y) / kTile, row1 = (band.y + band.h - 1 - offset.y) / kTile;
    if (column1 >= coverage.columns || row1 >= coverage.rows) {
      return false;
    }
    for (int row = row0; row <= row1; ++row) {
      for (int column = column0; column <= column1; ++column) {
        if (coverage.At(column, row) != TextureCache::Coverage::kOpaque) {
          return false;
        }
      }
    }
    return true;
  });
}

bool CommandDrawer::DrawShaded(SDL_Renderer* renderer, TextureCache& cache, std::span<const DrawCommand> commands,
                               Color clear, const SDL_Rect& region, int outputWidth, int outputHeight) {
  std::optional<size_t> cover = _surface ? LastCover(cache, commands, region, outputHeight) : std::nullopt;
  if (!cover) {
    return false;
  }
  // The picture: a plain row copy of a streamed texture in the surface's format (Covers: upright,
  // opaque, alpha 1, over all of the region), not tinted.
  const DrawCommand& picture = commands[*cover];
  std::optional<Copy> copy = picture.texture ? PlanCopy(picture, outputHeight) : std::nullopt;
  TextureCache::Device device = picture.texture ? cache.Get(picture.texture, false) : TextureCache::Device{};
  Uint32 format = 0;
  int access = 0;
  SDL_Color tint = ToSdl(picture.corners[0].color);
  if (!copy || !device.texture || tint.r != 255 || tint.g != 255 || tint.b != 255 ||
      copy->source.w != int(copy->placement.destination.w) || copy->source.h != int(copy->placement.destination.h) ||
      SDL_QueryTexture(device.texture, &format, &access, nullptr, nullptr) != 0 ||
      access != SDL_TEXTUREACCESS_STREAMING || format != _surface->format->format) {
    return false;
  }
  SDL_Point texelToPixel{int(copy->placement.destination.x) - copy->source.x,
                         int(copy->placement.destination.y) - copy->source.y};
  // The fill over it, and what lies between them: `shaded` keeps to where none of those shows.
  SDL_Rect shaded = region;
  auto exclude = [&shaded](const SDL_Rect& blocker) {  // cut at the edge that keeps the most
    SDL_Rect overlap;
    if (!SDL_IntersectRect(&shaded, &blocker, &overlap)) {
      return;
    }
    int right = shaded.x + shaded.w, bottom = shaded.y + shaded.h;
    std::array<SDL_Rect, 4> cuts{SDL_Rect{shaded.x, overlap.y + overlap.h, shaded.w, bottom - overlap.y - overlap.h},
                                 SDL_Rect{shaded.x, shaded.y, shaded.w, overlap.y - shaded.y},
                                 SDL_Rect{overlap.x + overlap.w, shaded.y, right - overlap.x - overlap.w, shaded.h},
                                 SDL_Rect{shaded.x, shaded.y, overlap.x - shaded.x, shaded.h}};
    shaded = *std::ranges::max_element(cuts, {}, [](const SDL_Rect& r) { return (long long)r.w * r.h; });
  };
  constexpr size_t kMostBetween = 8;  // commands between the picture and the fill
  std::optional<size_t> fill;
  size_t between = 0;
  for (size_t k = *cover + 1; k < commands.size() && !fill && shaded.w > 0 && shaded.h > 0; ++k) {
    const DrawCommand& command = commands[k];
    SDL_Rect bounds = Damage::Bounds(command, outputWidth, outputHeight);
    if (!SDL_HasIntersection(&bounds, &shaded)) {
      continue;
    }
    const auto& c = command.corners;
    Uint8 alpha = ToByte(c[0].color.a);
    if (!command.texture && OneColor(c) && PositionsUpright(c) && alpha > 0 && alpha < 255) {
      // BlendFill's pixels: the truncated rectangle, at least one pixel each way, within the clip.
      SDL_FRect area = FillDestination(command, outputHeight);
      SDL_Rect drawn{int(area.x), int(area.y), std::max(int(area.w), 1), std::max(int(area.h), 1)}, within;
      if (command.clip) {
        SDL_Rect clip = ClipToSdl(*command.clip, outputHeight);
        drawn = SDL_IntersectRect(&drawn, &clip, &within) ? within : SDL_Rect{0, 0, 0, 0};
      }
      shaded = SDL_IntersectRect(&shaded, &drawn, &within) ? within : SDL_Rect{0, 0, 0, 0};
      fill = k;
      break;
    }
    if (++between > kMostBetween) {
      return false;
    }
    // What it can draw over the picture: its tiles that are not transparent, else all it touches.
    std::optional<Tiles> tiles = TilesOf(cache, command, outputHeight);
    if (!tiles || !tiles->coverage) {
      exclude(tiles ? tiles->drawn : bounds);
      continue;
    }
    constexpr int kTile = TextureCache::Coverage::kTile;
    const TextureCache::Coverage& coverage = *tiles->coverage;
    for (bool cut = true; cut && shaded.w > 0 && shaded.h > 0;) {
      cut = false;
      SDL_Rect inside;
      if (!SDL_IntersectRect(&shaded, &tiles->drawn, &inside)) {
        break;
      }
      int column0 = (inside.x - tiles->texelToPixel.x) / kTile;
      int column1 = (inside.x + inside.w - 1 - tiles->texelToPixel.x) / kTile;
      int row0 = (inside.y - tiles->texelToPixel.y) / kTile;
      int row1 = (inside.y + inside.h - 1 - tiles->texelToPixel.y) / kTile;
      for (int row = row0; row <= row1 && !cut; ++row) {
        for (int column = column0; column <= column1 && !cut; ++column) {
          bool shows = row >= coverage.rows || column >= coverage.columns ||
                       coverage.At(column, row) != TextureCache::Coverage::kTransparent;
          if (shows) {
            SDL_Rect tile{column * kTile + tiles->texelToPixel.x, row * kTile + tiles->texelToPixel.y, kTile, kTile};
            exclude(tile);
            cut = true;
          }
        }
      }
    }
  }
  // Worth it only for most of the region.
  if (!fill || (long long)shaded.w * shaded.h * 2 < (long long)region.w * region.h) {
    return false;
  }
  Flush(renderer);
  SDL_RenderFlush(renderer);
  SDL_Rect source{shaded.x - texelToPixel.x, shaded.y - texelToPixel.y, shaded.w, shaded.h};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(device.texture, &source, &pixels, &pitch) != 0) {
    return false;
  }
  bool blended = BlendCopy(*_surface, shaded, static_cast<const uint8_t*>(pixels), pitch,
                           ToSdl(commands[*fill].corners[0].color));
  SDL_UnlockTexture(device.texture);
  if (!blended) {
    return false;
  }
  cache.Get(picture.texture);  // counted as drawn, as a copy of it would be
  DrawEach(renderer, cache, commands.subspan(*fill + 1), shaded, true, outputWidth, outputHeight);
  // Around it, as usual.
  int right = region.x + region.w, bottom = region.y + region.h;
  int shadedRight = shaded.x + shaded.w, shadedBottom = shaded.y + shaded.h;
  std::array<SDL_Rect, 4> around{SDL_Rect{region.x, region.y, region.w, shaded.y - region.y},
                                 SDL_Rect{region.x, shadedBottom, region.w, bottom - shadedBottom},
                                 SDL_Rect{region.x, shaded.y, shaded.x - region.x, shaded.h},
                                 SDL_Rect{shadedRight, shaded.y, right - shadedRight, shaded.h}};
  for (const SDL_Rect& band : around) {
    if (band.w > 0 && band.h > 0) {
      DrawOver(renderer, cache, commands, clear, band, true, outputWidth, outputHeight);
    }
  }
  return true;
}

bool CommandDrawer::DrawCopy(SDL_Renderer* renderer, TextureCache& cache, const DrawCommand& command,
                             const BatchKey& key, int outputHeight) {
  std::optional<Copy> copy = PlanCopy(command, outputHeight);
  if (!copy) {
    return false;
  }
  Flush(renderer);
  TextureCache::Device drawn = ScaledForCopy(cache, command, *copy);
  if (!drawn.texture) {
    return true;  // refused by the device (logged)
  }
  SDL_FRect& destination = copy->placement.destination;
  bool upright = copy->placement.degrees == 0.0 && copy->flip == SDL_FLIP_NONE;
  SDL_Color color = ToSdl(command.corners[0].color);
  // A turned copy leaves the corners of its bounding box untouched only when blended.
  bool plain = drawn.opaque && color.a == 255 && std::fmod(copy->placement.degrees, 90.0) == 0.0;
  SetClip(renderer, key.clip);
  SDL_SetTextureBlendMode(drawn.texture, plain ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(drawn.texture, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(drawn.texture, color.a);
  bool unscaled = copy->source.w == int(destination.w) && copy->source.h == int(destination.h);
  if (!plain && upright && unscaled && drawn.coverage) {
    CopyShownTiles(renderer, drawn.texture, copy->source, destination, *drawn.coverage, key.clip, color.a == 255);
    return true;
  }
  LogRefusal(SDL_RenderCopyExF(renderer, drawn.texture, &copy->source, &destination, copy->placement.degrees, nullptr,
                               static_cast<SDL_RendererFlip>(copy->flip)));
  return true;
}

// An unscaled blit gives each pixel the same value whichever piece of it is copied, so the
// pieces together draw what the whole copy draws. Opaque tiles of a copy at full alpha are
// copied without blending: blending an opaque pixel gives the pixel itself.
void CommandDrawer::CopyShownTiles(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& source,
                                   const SDL_FRect& destination, const TextureCache::Coverage& coverage,
                                   const std::optional<SDL_Rect>& clip, bool fullAlpha) {
  using Coverage = TextureCache::Coverage;
  constexpr int kTile = Coverage::kTile;
  int offsetX = int(destination.x) - source.x, offsetY = int(destination.y) - source.y;  // texel to pixel
  int top = source.y, bottom = source.y + source.h;
  int left = source.x, right = source.x + source.w;
  if (clip) {
    top = std::max(top, clip->y - offsetY);
    bottom = std::min(bottom, clip->y + clip->h - offsetY);
    left = std::max(left, clip->x - offsetX);
    right = std::min(right, clip->x + clip->w - offsetX);
  }
  auto kindAt = [&](int column, int row) {
    if (row >= coverage.rows || column >= coverage.columns) {
      return Coverage::kTransparent;
    }
    Coverage::Kind kind = coverage.At(column, row);
    return kind == Coverage::kOpaque && !fullAlpha ? Coverage::kMixed : kind;
  };
  SDL_BlendMode current = SDL_BLENDMODE_BLEND;
  for (int y = top; y < bottom;) {
    int row = y / kTile, rowEnd = std::min(bottom, (row + 1) * kTile);
    for (int column = left / kTile; column * kTile < right;) {
      Coverage::Kind kind = kindAt(column, row);
      int first = column;
      while (column * kTile < right && kindAt(column, row) == kind) {
        ++column;
      }
      if (kind == Coverage::kTransparent) {
        continue;
      }
      SDL_BlendMode blend = kind == Coverage::kOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
      if (blend != current) {
        SDL_SetTextureBlendMode(texture, blend);
        current = blend;
      }
      int x0 = std::max(left, first * kTile), x1 = std::min(right, column * kTile);
      SDL_Rect piece{x0, y, x1 - x0, rowEnd - y};
      SDL_FRect place{float(x0 + offsetX), float(y + offsetY), float(piece.w), float(piece.h)};
      LogRefusal(SDL_RenderCopyF(renderer, texture, &piece, &place));
    }
    y = rowEnd;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

void CommandDrawer::Append(const DrawCommand& command, int outputHeight) {
  int first = static_cast<int>(_vertices.size());
  for (const Vertex2D& corner : command.corners) {
    _vertices.push_back(ToSdl(corner, outputHeight));
  }
  // Two triangles round the quad: bottom left, top left, top right and bottom left, top right,
  // bottom right.
  for (int offset : {0, 1, 2, 0, 2, 3}) {
    _indices.push_back(first + offset);
  }
}

void CommandDrawer::Flush(SDL_Renderer* renderer) {
  if (_vertices.empty()) {
    return;
  }
  SetClip(renderer, _key.clip);
  if (_key.texture) {
    SDL_SetTextureBlendMode(_key.texture, _key.blend);  // geometry ignores colour and alpha mods
  } else {
    SDL_SetRenderDrawBlendMode(renderer, _key.blend);
  }
  LogRefusal(SDL_RenderGeometry(renderer, _key.texture, _vertices.data(), static_cast<int>(_vertices.size()),
                                _indices.data(), static_cast<int>(_indices.size())));
  _vertices.clear();
  _indices.clear();
}

void CommandDrawer::SetClip(SDL_Renderer* renderer, const std::optional<SDL_Rect>& clip) {
  SDL_RenderSetClipRect(renderer, clip ? &*clip : nullptr);
}

void CommandDrawer::LogRefusal(int result) {
  if (result != 0 && !_errorLogged) {
    _errorLogged = true;
    Log::Error(std::string("Graphics: the renderer refused to draw: ") + SDL_GetError());
  }
}

}  // namespace engine
