#include "engine/render/Damage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/render/CommandDrawer.h"

namespace engine {

namespace {

// Pixels past a corner's bounding box that SDL may still touch: fills and copies truncate
// fractional rectangles, turned copies round their rotated box outwards.
constexpr int kMargin = 2;

bool Empty(const SDL_Rect& rect) { return rect.w <= 0 || rect.h <= 0; }

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  int right = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
  return {left, top, right - left, bottom - top};
}

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

long long Area(const SDL_Rect& rect) { return static_cast<long long>(rect.w) * rect.h; }

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  int right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

int Floor(float value) { return static_cast<int>(std::floor(std::clamp(value, -1e7f, 1e7f))); }
int Ceil(float value) { return static_cast<int>(std::ceil(std::clamp(value, -1e7f, 1e7f))); }

// Where `command`'s clip lets it draw (edges rounded as the drawer rounds them); the whole
// output without a clip.
SDL_Rect ClipPixels(const DrawCommand& command, int width, int height) {
  if (!command.clip) {
    return {0, 0, width, height};
  }
  const Rect& clip = *command.clip;
  int clipLeft = static_cast<int>(std::lround(clip.xMin())), clipRight = static_cast<int>(std::lround(clip.xMax()));
  int clipTop = height - static_cast<int>(std::lround(clip.yMax()));
  int clipBottom = height - static_cast<int>(std::lround(clip.yMin()));
  return {clipLeft, clipTop, clipRight - clipLeft, clipBottom - clipTop};
}

// The pixels a quad whose texture's content alone changed (a video's next picture) draws
// anew: exactly its place when it is drawn as an upright copy, with no rounding margin, so
// that an opaque picture covers all of its damage and nothing under it is drawn again.
std::optional<SDL_Rect> ContentChange(const DrawCommand& before, const DrawCommand& after, int width, int height) {
  if (before.texture != after.texture || before.corners != after.corners || before.clip != after.clip) {
    return std::nullopt;
  }
  std::optional<SDL_Rect> place = CommandDrawer::UprightCopyPixels(after, height);
  if (!place) {
    return std::nullopt;
  }
  return Intersect(Intersect(*place, {0, 0, width, height}), ClipPixels(after, width, height));
}

// KeptInOrder's marks, per index: bit 0 for `before`'s command at it, bit 1 for `after`'s.
constexpr uint8_t kKeptBefore = 1;
constexpr uint8_t kKeptAfter = 2;
// Lists longer than this between their shared start and end are not matched up (the table of
// the longest common subsequence grows with the product of their lengths).
constexpr size_t kMaxMatched = 256;

// The commands of the two lists that are kept, in order: a longest common subsequence of equal
// commands, marked per index (kKeptBefore, kKeptAfter; an index may be both, one of each
// list). Empty when nothing is kept or the lists are too long to match.
std::vector<uint8_t> KeptInOrder(std::span<const DrawCommand> before, std::span<const DrawCommand> after) {
  size_t n = before.size(), m = after.size();
  if (n == 0 || m == 0 || n > kMaxMatched || m > kMaxMatched) {
    return {};
  }
  // length[i][j]: the longest common subsequence of before[i..] and after[j..].
  std::vector<uint16_t> length((n + 1) * (m + 1), 0);
  auto at = [&](size_t i, size_t j) -> uint16_t& { return length[i * (m + 1) + j]; };
  for (size_t i = n; i-- > 0;) {
    for (size_t j = m; j-- > 0;) {
      at(i, j) = before[i] == after[j] ? uint16_t(at(i + 1, j + 1) + 1) : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  if (at(0, 0) == 0) {
    return {};
  }
  std::vector<uint8_t> kept(std::max(n, m), 0);
  for (size_t i = 0, j = 0; i < n && j < m;) {
    if (before[i] == after[j] && at(i, j) == at(i + 1, j + 1) + 1) {
      kept[i] |= kKeptBefore;
      kept[j] |= kKeptAfter;
      ++i, ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
  return kept;
}

}  // namespace

SDL_Rect Damage::Bounds(const DrawCommand& command, int width, int height) {
  float xMin = std::numeric_limits<float>::max(), yMin = xMin;
  float xMax = std::numeric_limits<float>::lowest(), yMax = xMax;
  for (const Vertex2D& corner : command.corners) {
    if (!std::isfinite(corner.position.x) || !std::isfinite(corner.position.y)) {
      return {0, 0, width, height};  // the drawer's guess is as good as any: all of it
    }
    xMin = std::min(xMin, corner.position.x);
    xMax = std::max(xMax, corner.position.x);
    yMin = std::min(yMin, corner.position.y);
    yMax = std::max(yMax, corner.position.y);
  }
  // Engine y is up from the bottom; SDL's rows go down from the top.
  int left = Floor(xMin) - kMargin, right = Ceil(xMax) + kMargin;
  int top = height - Ceil(yMax) - kMargin, bottom = height - Floor(yMin) + kMargin;
  SDL_Rect bounds = Intersect({left, top, right - left, bottom - top}, {0, 0, width, height});
  return Intersect(bounds, ClipPixels(command, width, height));
}

std::vector<SDL_Rect> Damage::Between(std::span<const DrawCommand> previous, std::span<const DrawCommand> next,
                                      int width, int height) {
  std::vector<SDL_Rect> rects;
  Between(previous, next, width, height, rects);
  return rects;
}

void Damage::Between(std::span<const DrawCommand> previous, std::span<const DrawCommand> next, int width, int height,
                     std::vector<SDL_Rect>& rects, const Occluder* occluder) {
  rects.clear();
  size_t shared = std::min(previous.size(), next.size());
  size_t head = 0;
  while (head < shared && previous[head] == next[head]) {
    ++head;
  }
  size_t tail = 0;
  while (tail < shared - head && previous[previous.size() - 1 - tail] == next[next.size() - 1 - tail]) {
    ++tail;
  }
  std::span<const DrawCommand> before = previous.subspan(head, previous.size() - head - tail);
  std::span<const DrawCommand> after = next.subspan(head, next.size() - head - tail);
  if (before.size() == after.size()) {
    // Pairs in the same place of both lists: an equal pair draws the same pixels in both.
    // `rect`, damaged by the pair at `index`, less what equal commands after it hide.
    auto uncovered = [&](SDL_Rect rect, size_t index) {
      for (size_t k = head + index + 1; occluder && k < next.size() && !Empty(rect); ++k) {
        size_t pair = k - head;  // within `before` and `after` while below their size
        if (pair < after.size() && !(before[pair] == after[pair])) {
          continue;
        }
        SDL_Rect bounds = Bounds(next[k], width, height);
        if (Overlap(bounds, rect)) {
          rect = occluder->Uncovered(next[k], rect);
        }
      }
      return rect;
    };
    for (size_t i = 0; i < before.size(); ++i) {
      if (before[i] == after[i]) {
        continue;
      }
      if (std::optional<SDL_Rect> content = ContentChange(before[i], after[i], width, height)) {
        rects.push_back(uncovered(*content, i));
      } else {
        rects.push_back(uncovered(Bounds(before[i], width, height), i));
        rects.push_back(uncovered(Bounds(after[i], width, height), i));
      }
    }
  } else if (std::vector<uint8_t> kept = KeptInOrder(before, after); !kept.empty()) {
    // Commands shown or hidden between ones that stay (a sign over the picture, under the
    // shade that covers the window): the ones kept, in the same order in both lists, draw the
    // same pixels wherever no command shown or hidden touches; those that come and go damage
    // their bounds, less what kept commands after them hide.
    std::vector<size_t> keptAfterAt(before.size() + 1, after.size());  // the `after` index of the next kept pair
    for (size_t i = before.size(), j = after.size(); i-- > 0;) {
      keptAfterAt[i] = keptAfterAt[i + 1];
      if (kept[i] & kKeptBefore) {
        while (j > 0 && !(kept[j - 1] & kKeptAfter)) {
          --j;
        }
        keptAfterAt[i] = --j;
      }
    }
    auto uncovered = [&](SDL_Rect rect, size_t from) {
      for (size_t k = head + from; occluder && k < next.size() && !Empty(rect); ++k) {
        if (k - head < after.size() && !(kept[k - head] & kKeptAfter)) {
          continue;
        }
        if (Overlap(Bounds(next[k], width, height), rect)) {
          rect = occluder->Uncovered(next[k], rect);
        }
      }
      return rect;
    };
    for (size_t i = 0; i < before.size(); ++i) {
      if (!(kept[i] & kKeptBefore)) {
        rects.push_back(uncovered(Bounds(before[i], width, height), keptAfterAt[i + 1]));
      }
    }
    for (size_t j = 0; j < after.size(); ++j) {
      if (!(kept[j] & kKeptAfter)) {
        rects.push_back(uncovered(Bounds(after[j], width, height), j + 1));
      }
    }
  } else {
    for (const DrawCommand& command : before) {
      rects.push_back(Bounds(command, width, height));
    }
    for (const DrawCommand& command : after) {
      rects.push_back(Bounds(command, width, height));
    }
  }
  MergeInPlace(rects);
}

std::vector<SDL_Rect> Damage::Merge(std::vector<SDL_Rect> rects) {
  MergeInPlace(rects);
  return rects;
}

void Damage::MergeInPlace(std::vector<SDL_Rect>& rects) {
  std::erase_if(rects, Empty);
  // Join overlapping rectangles until none overlap (a join can make a new overlap).
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < rects.size() && !joined; ++i) {
      for (size_t j = i + 1; j < rects.size(); ++j) {
        if (Overlap(rects[i], rects[j])) {
          rects[i] = Union(rects[i], rects[j]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          break;
        }
      }
    }
    if (!joined && rects.size() > kMaxRectangles) {
      // The cheapest join: the pair whose bounding box adds the least area.
      size_t bestI = 0, bestJ = 1;
      long long bestGrowth = std::numeric_limits<long long>::max();
      for (size_t i = 0; i < rects.size(); ++i) {
        for (size_t j = i + 1; j < rects.size(); ++j) {
          long long growth = Area(Union(rects[i], rects[j])) - Area(rects[i]) - Area(rects[j]);
          if (growth < bestGrowth) {
            bestGrowth = growth;
            bestI = i;
            bestJ = j;
          }
        }
      }
      rects[bestI] = Union(rects[bestI], rects[bestJ]);
      rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestJ));
      joined = true;
    }
  }
}

}  // namespace engine
