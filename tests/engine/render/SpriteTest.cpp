// Sprites: a rect of a texture with a pivot; bad input gives no sprite and a logged error.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

// The sprite shares ownership of its texture: the last lines drop the two owners one after the
// other and watch when the texture dies.
TEST(Sprite, CreateKeepsItsValuesAndItsTexture) {
  auto texture = Texture::Create(640, 360);
  // A weak pointer does not keep the texture alive, so expired() tells whether some owner is left.
  std::weak_ptr<Texture> watch = texture;
  auto sprite = Sprite::Create(texture, Rect(0, 0, 640, 360), Vector2(0.5f, 0.25f), 50, 2, SpriteMeshType::FullRect);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->rect(), Rect(0, 0, 640, 360));
  EXPECT_EQ(sprite->pivot(), Vector2(0.5f, 0.25f));
  // The pivot is a fraction of the rect: 0.5 * 640 = 320 and 0.25 * 360 = 90.
  EXPECT_EQ(sprite->pivotPixels(), Vector2(320, 90));
  EXPECT_FLOAT_EQ(sprite->pixelsPerUnit(), 50);
  EXPECT_EQ(sprite->extrude(), 2u);
  EXPECT_EQ(sprite->meshType(), SpriteMeshType::FullRect);

  texture.reset();
  EXPECT_FALSE(watch.expired()) << "the sprite holds its texture";
  sprite.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(Sprite, BadInputGivesNoSpriteAndALoggedError) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto texture = Texture::Create(64, 32);
  struct Case {
    std::shared_ptr<Texture> texture;
    Rect rect;
    float pixelsPerUnit;
    std::string log;
  };
  // The 65-wide rect is one pixel past the 64-pixel texture. A zero width gets the same message as
  // a rect outside it. NaN compares false with every number, so a check for "at or below 0" alone
  // would let it through.
  const Case cases[] = {
      {nullptr, Rect(0, 0, 64, 32), 100, "Sprite.Create: the texture is null"},
      {texture, Rect(0, 0, 65, 32), 100, "Sprite.Create: rect (0, 0, 65 x 32) is not inside the 64 x 32 texture"},
      {texture, Rect(-1, 0, 8, 8), 100, "Sprite.Create: rect (-1, 0, 8 x 8) is not inside the 64 x 32 texture"},
      {texture, Rect(4, 4, 0, 8), 100, "Sprite.Create: rect (4, 4, 0 x 8) is not inside the 64 x 32 texture"},
      {texture, Rect(0, 0, 64, 32), 0, "Sprite.Create: pixels per unit must be above 0, not 0"},
      {texture, Rect(0, 0, 64, 32), -1, "Sprite.Create: pixels per unit must be above 0, not -1"},
      {texture, Rect(0, 0, 64, 32), nan, "Sprite.Create: pixels per unit must be above 0, not nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    // A fresh capture for each case, so the comparison below also fails on a second entry.
    LogCapture log;
    EXPECT_EQ(Sprite::Create(c.texture, c.rect, Vector2(0, 0), c.pixelsPerUnit), nullptr);
    EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{{LogLevel::Error, c.log}}));
  }
}

}  // namespace
