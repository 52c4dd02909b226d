/*
 * Turns a house ad into the picture and title its views show. Load tries the ad's artwork file
 * first and falls back to drawing a placeholder, so a missing, unreadable or undecodable file
 * never stops the ad from getting a creative. The helpers share no mutable state: each call builds
 * its own texture and hands it over inside the returned creative.
 */
#include "engine/ads/AdCreative.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/data/SmallFile.h"

namespace engine {

namespace {

constexpr int kFramePixels = 12;

// Two calm colours derived from the title, so each promoted app keeps its own look.
std::pair<Color32, Color32> ColoursOf(const std::string& title) {
  // Spread the hash over 48 bits, so a 32-bit size_t still gives six channels.
  uint64_t hash = std::hash<std::string>{}(title);
  hash ^= hash * 0x9e3779b97f4a7c15ull;
  // Seven hash bits on a base of 80 keep each channel within 80 to 207, so the gradient stays
  // darker than the 250 grey frame.
  auto channel = [&](int shift) { return static_cast<uint8_t>(80 + ((hash >> shift) & 0x7f)); };
  Color32 first{channel(0), channel(8), channel(16), 255};
  Color32 second{channel(24), channel(32), channel(40), 255};
  return {first, second};
}

// Linear blend in int arithmetic; steps must not be zero. For example, a 80, b 200, step 500 of
// 1000 gives 140.
uint8_t Mix(uint8_t a, uint8_t b, int step, int steps) {
  return static_cast<uint8_t>((a * (steps - step) + b * step) / steps);
}

std::shared_ptr<Texture> DrawPlaceholder(const std::string& title) {
  const int width = AdCreative::kPlaceholderWidth;
  const int height = AdCreative::kPlaceholderHeight;
  auto [first, second] = ColoursOf(title);
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * Texture::kBytesPerPixel);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool frame = x < kFramePixels || y < kFramePixels || x >= width - kFramePixels || y >= height - kFramePixels;
      // Steps run from 0 at the top left to 998 of 1000 at the bottom right, so x + y draws
      // diagonal bands.
      int step = x + y, steps = width + height;
      uint8_t* pixel = &rgba[(static_cast<size_t>(y) * width + x) * Texture::kBytesPerPixel];
      pixel[0] = frame ? 250 : Mix(first.r, second.r, step, steps);
      pixel[1] = frame ? 250 : Mix(first.g, second.g, step, steps);
      pixel[2] = frame ? 250 : Mix(first.b, second.b, step, steps);
      pixel[3] = 255;
    }
  }
  auto texture = Texture::Create(width, height);
  // A failed Create passes through as null, so a placeholder's picture can be null too.
  if (texture) {
    texture->SetPixels(rgba);
    texture->name = "house ad placeholder: " + title;
  }
  return texture;
}

// The decoded artwork at `resourcePath`; null when there is none (quietly) or it is damaged.
std::shared_ptr<Texture> LoadArtwork(const std::string& resourcePath) {
  std::optional<std::filesystem::path> file = Resources::FindFile(resourcePath);
  if (!file) {
    return nullptr;
  }
  Result<std::string> bytes = ReadSmallFile(*file, kImageFile);
  if (!bytes) {
    Log::Warning("house ad: cannot read " + file->string() + ": " + bytes.error());
    return nullptr;
  }
  // A reference into bytes, which must outlive the LoadImage call that reads through it.
  const std::string& data = bytes.value();
  auto texture = Texture::Create(1, 1);
  if (!texture || !texture->LoadImage({reinterpret_cast<const uint8_t*>(data.data()), data.size()})) {
    Log::Warning("house ad: cannot decode " + file->string() + (texture ? ": " + texture->lastError() : ""));
    return nullptr;
  }
  texture->name = resourcePath;
  return texture;
}

}  // namespace

AdCreative AdCreative::Load(const HouseAd& ad) {
  // An empty path skips the file lookup altogether.
  if (auto artwork = ad.artwork.empty() ? nullptr : LoadArtwork(ad.artwork)) {
    return AdCreative{std::move(artwork), ad.title, false};
  }
  return Placeholder(ad.title);
}

AdCreative AdCreative::Placeholder(const std::string& title) { return AdCreative{DrawPlaceholder(title), title, true}; }

}  // namespace engine
