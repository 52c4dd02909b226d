#pragma once
// Drawing helpers the render and video tests share: a textured quad command and a per-channel
// colour comparison with a tolerance.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"

namespace testing_support {

// A quad over `rect` (screen pixels), uv covering the whole texture.
inline engine::DrawCommand Quad(engine::Rect rect, engine::Color color,
                                std::shared_ptr<const engine::Texture> texture = nullptr) {
  using engine::Vertex2D;
  engine::DrawCommand command;
  command.textureVersion = texture ? texture->version() : 0;
  command.texture = std::move(texture);
  command.corners = {
      Vertex2D{{rect.xMin(), rect.yMin()}, color, {0, 0}}, Vertex2D{{rect.xMin(), rect.yMax()}, color, {0, 1}},
      Vertex2D{{rect.xMax(), rect.yMax()}, color, {1, 1}}, Vertex2D{{rect.xMax(), rect.yMin()}, color, {1, 0}}};
  return command;
}

// Each channel of `actual` within `tolerance` steps of `expected` (blending and YUV round trips
// round differently from exact arithmetic).
inline ::testing::AssertionResult ColorNear(engine::Color32 actual, engine::Color32 expected, int tolerance) {
  auto off = [&](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) > tolerance; };
  if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
      off(actual.a, expected.a)) {
    return ::testing::AssertionFailure() << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                         << ", " << int(actual.a) << "), expected (" << int(expected.r) << ", "
                                         << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a)
                                         << ")";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
