#include "engine/render/Damage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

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

// A stretch of the two lists between commands drawn the same in both: `beforeCount` commands of
// the earlier list from `beforeStart` in place of `afterCount` of the later one from `afterStart`.
struct Run {
  size_t beforeStart, beforeCount, afterStart, afterCount;
};

// Lists longer than this (the product of their lengths) are not aligned: what lies between
// their shared start and end is damaged whole.
constexpr size_t kMostAligned = size_t{1} << 16;

// The longest common subsequence of equal commands (a table of its lengths over the suffixes),
// walked from the start: the stretches between two equal pairs are the runs.
bool Align(std::span<const DrawCommand> before, std::span<const DrawCommand> after, std::vector<Run>& runs) {
  size_t n = before.size(), m = after.size();
  if (n == 0 || m == 0 || (n + 1) * (m + 1) > kMostAligned) {
    return false;
  }
  thread_local std::vector<uint16_t> table;  // kept for its storage
  table.assign((n + 1) * (m + 1), 0);
  auto at = [&](size_t i, size_t j) -> uint16_t& { return table[i * (m + 1) + j]; };
  for (size_t i = n; i-- > 0;) {
    for (size_t j = m; j-- > 0;) {
      at(i, j) = before[i] == after[j] ? uint16_t(at(i + 1, j + 1) + 1) : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  Run run{0, 0, 0, 0};
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && before[i] == after[j] && at(i, j) == at(i + 1, j + 1) + 1) {
      if (run.beforeCount > 0 || run.afterCount > 0) {
        runs.push_back(run);
      }
      ++i;
      ++j;
      run = {i, 0, j, 0};
    } else if (j == m || (i < n && at(i + 1, j) >= at(i, j + 1))) {
      ++i;
      ++run.beforeCount;
    } else {
      ++j;
      ++run.afterCount;
    }
  }
  if (run.beforeCount > 0 || run.afterCount > 0) {
    runs.push_back(run);
  }
  return true;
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
  // Which commands of `next` are drawn the same in both frames, in the same order among the
  // others: the shared start and end, and between them those an alignment pairs with an equal one.
  thread_local std::vector<Run> runs;  // these two kept for their storage
  runs.clear();
  if (before.size() == after.size() || !Align(before, after, runs)) {
    runs.assign(1, Run{0, before.size(), 0, after.size()});
  }
  thread_local std::vector<bool> same;
  same.assign(next.size(), true);
  for (const Run& run : runs) {
    if (run.beforeCount == run.afterCount) {
      for (size_t i = 0; i < run.afterCount; ++i) {
        same[head + run.afterStart + i] = before[run.beforeStart + i] == after[run.afterStart + i];
      }
    } else {
      std::fill_n(same.begin() + static_cast<std::ptrdiff_t>(head + run.afterStart), run.afterCount, false);
    }
  }
  // `rect`, damaged by a change drawn before the command of `next` at `from`, less what the
  // commands drawn the same in both frames from there on hide.
  auto uncovered = [&](SDL_Rect rect, size_t from) {
    for (size_t k = from; occluder && k < next.size() && !Empty(rect); ++k) {
      if (!same[k]) {
        continue;
      }
      SDL_Rect bounds = Bounds(next[k], width, height);
      if (Overlap(bounds, rect)) {
        rect = occluder->Uncovered(next[k], rect);
      }
    }
    return rect;
  };
  for (const Run& run : runs) {
    size_t end = head + run.afterStart + run.afterCount;  // the first command of `next` after the run
    if (run.beforeCount == run.afterCount) {
      // Pairs in the same place of the run: an equal pair draws the same pixels in both.
      for (size_t i = 0; i < run.afterCount; ++i) {
        const DrawCommand& was = before[run.beforeStart + i];
        const DrawCommand& is = after[run.afterStart + i];
        if (was == is) {
          continue;
        }
        size_t from = head + run.afterStart + i + 1;
        if (std::optional<SDL_Rect> content = ContentChange(was, is, width, height)) {
          rects.push_back(uncovered(*content, from));
        } else {
          rects.push_back(uncovered(Bounds(was, width, height), from));
          rects.push_back(uncovered(Bounds(is, width, height), from));
        }
      }
      continue;
    }
    for (size_t i = 0; i < run.beforeCount; ++i) {
      rects.push_back(uncovered(Bounds(before[run.beforeStart + i], width, height), end));
    }
    for (size_t i = 0; i < run.afterCount; ++i) {
      rects.push_back(uncovered(Bounds(after[run.afterStart + i], width, height), head + run.afterStart + i + 1));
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
