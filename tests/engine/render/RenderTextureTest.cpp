// Render textures: the pixel store exists only between Create() and Release(), bad sizes are
// refused with a logged error, and a render texture fits where a texture is expected.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/RenderTexture.h"

using namespace engine;

namespace {

// One target goes through its whole life here: constructed, created, created again, released and
// created once more. Pixel (639, 359) is the probe throughout because it is the far corner of the
// 640 x 360 store.
TEST(RenderTexture, CreateAllocatesAndReleaseFrees) {
  auto target = std::make_shared<RenderTexture>(640, 360, 16, RenderTextureFormat::ARGB32);
  EXPECT_FALSE(target->IsCreated());
  EXPECT_TRUE(target->pixels().empty());
  // With no store a write reports false, while the size and depth can already be read from what
  // the constructor was given.
  EXPECT_FALSE(target->SetPixel(0, 0, {1, 1, 1, 1}));
  EXPECT_EQ(target->width(), 640);
  EXPECT_EQ(target->depth(), 16);
  uint64_t version = target->version();

  ASSERT_TRUE(target->Create());
  EXPECT_TRUE(target->IsCreated());
  // Four bytes per pixel, so 640 x 360 x 4 = 921600 bytes.
  EXPECT_EQ(target->pixels().size(), 640u * 360u * 4u);
  EXPECT_GT(target->version(), version);
  EXPECT_TRUE(target->SetPixel(639, 359, {5, 6, 7, 8}));

  EXPECT_TRUE(target->Create());  // already created: the pixels stay
  EXPECT_EQ(target->GetPixel(639, 359), (Color32{5, 6, 7, 8}));

  // Read again because Create() has already moved the version on; compared with the older value,
  // the check after Release() would pass even if Release() left the version alone.
  version = target->version();
  target->Release();
  EXPECT_FALSE(target->IsCreated());
  EXPECT_TRUE(target->pixels().empty());
  // A read without a store gives the default colour, which is also what a cleared pixel gives, so
  // IsCreated() and pixels() are what tell the two states apart.
  EXPECT_EQ(target->GetPixel(639, 359), (Color32{}));
  EXPECT_GT(target->version(), version);

  ASSERT_TRUE(target->Create());  // a fresh, cleared store
  EXPECT_EQ(target->GetPixel(639, 359), (Color32{}));
}

TEST(RenderTexture, ServesAsATextureButRefusesToLoadAnImage) {
  auto target = std::make_shared<RenderTexture>(4, 4, 0, RenderTextureFormat::RGBA32);
  ASSERT_TRUE(target->Create());
  // From here the target is reached through a plain Texture pointer, so the refusal below has to
  // hold for callers that do not know which kind they have.
  std::shared_ptr<Texture> asTexture = target;
  EXPECT_TRUE(asTexture->isRenderTexture());
  EXPECT_FALSE(Texture::Create(1, 1)->isRenderTexture());

  // Only the eight signature bytes, with no image after them. The expected error speaks of the
  // render texture and not of bad data, so the kind of texture decides the outcome.
  const uint8_t pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_FALSE(asTexture->LoadImage(pngSignature));
  EXPECT_EQ(asTexture->lastError(), "a render texture is drawn into and cannot load an image");
  EXPECT_EQ(asTexture->width(), 4);
}

TEST(RenderTexture, CreateRefusesBadSizesAndDepths) {
  struct Case {
    int width, height, depth;
    bool created;
    std::string log;  // the error line, when refused
  };
  // Each refused row has a single fault, so its message can only come from that check: the bad
  // sizes carry accepted depths, and the 8-bit depth comes with a good 64 x 64 size. 16384 and
  // 16385 sit on either side of the upper limit.
  const Case cases[] = {
      {0, 360, 16, false, "RenderTexture.Create: size 0 x 360 is out of range (each side 1..16384)"},
      {640, 0, 16, false, "RenderTexture.Create: size 640 x 0 is out of range (each side 1..16384)"},
      {-5, 10, 0, false, "RenderTexture.Create: size -5 x 10 is out of range (each side 1..16384)"},
      {16385, 16, 24, false, "RenderTexture.Create: size 16385 x 16 is out of range (each side 1..16384)"},
      {16, 16385, 0, false, "RenderTexture.Create: size 16 x 16385 is out of range (each side 1..16384)"},
      {64, 64, 8, false, "RenderTexture.Create: depth of 8 bits is not 0, 16, 24 or 32"},
      {16384, 1, 24, true, ""},
      {1, 1, 32, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " depth " + std::to_string(c.depth));
    // Made anew for each row and before the target, so the entries compared below belong to this
    // row alone.
    LogCapture log;
    RenderTexture target(c.width, c.height, c.depth);
    EXPECT_EQ(target.Create(), c.created);
    EXPECT_EQ(target.IsCreated(), c.created);
    if (c.created) {
      EXPECT_TRUE(log.Entries().empty());
    } else {
      EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{{LogLevel::Error, c.log}}));
    }
  }
}

}  // namespace
