#include "support/app/DrawnPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/data/Resources.h"
#include "engine/render/Texture.h"
#include "engine/ui/UIRenderer.h"

namespace testing_support {

namespace {

using engine::Color32;
using engine::Rect;
using engine::Texture;

// A sample of the frame matches the picture within this many steps per channel (the picture is
// drawn 1:1 on a 1920 x 1080 frame, scaled and blended on others).
constexpr int kTolerance = 40;
// Samples across and up a candidate; a picture's word or icon may cover part of it, so a
// candidate shows when this share of its opaque samples match.
constexpr int kSamplesAcross = 16, kSamplesUp = 8;
constexpr double kShownShare = 0.6;

std::shared_ptr<Texture> LoadArt(const std::string& art) {
  // The build renders every picture into the resource folder's UI/ as <name>.png.
  std::filesystem::path file = engine::Resources::DefaultRoot() / "UI" / (art + ".png");
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto texture = Texture::Create(1, 1);
  if (bytes.empty() || !texture || !texture->LoadImage(bytes)) {
    return nullptr;
  }
  return texture;
}

bool SamePixels(const Texture& a, const Texture& b) {
  return a.width() == b.width() && a.height() == b.height() && a.pixels() == b.pixels();
}

Rect Bounds(const engine::DrawCommand& command) {
  float xMin = command.corners[0].position.x, xMax = xMin;
  float yMin = command.corners[0].position.y, yMax = yMin;
  for (const auto& corner : command.corners) {
    xMin = std::min(xMin, corner.position.x);
    xMax = std::max(xMax, corner.position.x);
    yMin = std::min(yMin, corner.position.y);
    yMax = std::max(yMax, corner.position.y);
  }
  return {xMin, yMin, xMax - xMin, yMax - yMin};
}

bool Near(Color32 a, Color32 b) {
  return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance && std::abs(a.b - b.b) <= kTolerance;
}

// True when the frame shows `art` over `rect`: most samples where the picture is opaque match.
bool ShowsArt(const Texture& frame, const Texture& art, Rect rect) {
  int opaque = 0, matching = 0;
  for (int i = 0; i < kSamplesAcross; ++i) {
    for (int j = 0; j < kSamplesUp; ++j) {
      float u = (static_cast<float>(i) + 0.5f) / kSamplesAcross;
      float v = (static_cast<float>(j) + 0.5f) / kSamplesUp;  // from the picture's top
      Color32 want = art.GetPixel(static_cast<int>(u * static_cast<float>(art.width())),
                                  static_cast<int>(v * static_cast<float>(art.height())));
      if (want.a < 250) {
        continue;
      }
      ++opaque;
      int x = static_cast<int>(std::floor(rect.xMin() + u * rect.width));
      int row = frame.height() - 1 - static_cast<int>(std::floor(rect.yMax() - v * rect.height));
      matching += Near(frame.GetPixel(x, row), want) ? 1 : 0;
    }
  }
  return opaque > 0 && matching >= kShownShare * opaque;
}

}  // namespace

::testing::AssertionResult DrawnPicture::Find(engine::Graphics& graphics, const std::string& art,
                                              std::vector<Rect>& shown) {
  shown.clear();
  auto picture = LoadArt(art);
  if (!picture) {
    return ::testing::AssertionFailure() << "no picture " << art << ".png in the built artwork";
  }
  engine::UIRenderer::Render(graphics);
  auto frame = graphics.ReadPixels();
  if (!frame) {
    return ::testing::AssertionFailure() << "the composed frame cannot be read";
  }
  int drawn = 0;
  for (const engine::DrawCommand& command : engine::UIRenderer::Compose()) {
    if (!command.texture || !SamePixels(*command.texture, *picture)) {
      continue;
    }
    ++drawn;
    Rect rect = Bounds(command);
    if (ShowsArt(*frame, *picture, rect)) {
      shown.push_back(rect);
    }
  }
  std::sort(shown.begin(), shown.end(), [](const Rect& a, const Rect& b) {
    return a.center().x != b.center().x ? a.center().x < b.center().x : a.center().y > b.center().y;
  });
  return ::testing::AssertionSuccess() << art << ": drawn " << drawn << " times, shown " << shown.size();
}

}  // namespace testing_support
