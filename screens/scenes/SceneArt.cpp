#include "screens/scenes/SceneArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <span>

#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/data/SmallFile.h"
#include "engine/render/ImagePrefetch.h"
#include "foundation/UXFunction.h"

namespace UXUI {

namespace {

struct ArtEntry {
  std::string_view name;
  int width;   // pixels
  int height;  // pixels
  uint32_t placeholder;  // 0xRRGGBBAA drawn when the picture is missing
};

// The pictures of assets/art (art.json), with the size each is rendered at.
constexpr uint32_t kSky = 0x4DB6FFFF, kSun = 0xFFD43BFF, kCream = 0xFFF7E8FF, kOrange = 0xFF9F45FF;
constexpr uint32_t kCoral = 0xFF6F6FFF, kMint = 0x43D19EFF, kGrape = 0xA98BFFFF, kPink = 0xFF8CC6FF;
constexpr std::array<ArtEntry, 58> kArt{{
    {"tv_frame", 1920, 1080, 0},
    {"tv_frame_top", 1920, 540, 0},
    {"tv_frame_bottom", 1920, 540, 0},
    {"bar_top_1", 1920, 160, kSky},
    {"bar_top_2", 1920, 160, kMint},
    {"bar_top_3", 1920, 160, kPink},
    {"bar_bottom_1", 1920, 260, kSky},
    {"bar_bottom_2", 1920, 260, kMint},
    {"bar_bottom_3", 1920, 260, kPink},
    {"btn_back_1", 128, 128, kSun},
    {"btn_back_2", 128, 128, kSun},
    {"btn_back_3", 128, 128, kSun},
    {"btn_play", 160, 160, kMint},
    {"btn_pause", 160, 160, kCoral},
    {"btn_forward_10", 128, 128, kSky},
    {"btn_backward_10", 128, 128, kSky},
    {"btn_prev", 128, 128, kGrape},
    {"btn_next", 128, 128, kGrape},
    {"btn_lock_off", 128, 128, kSun},
    {"btn_lock_on", 128, 128, kOrange},
    {"btn_fullscreen_enter", 128, 128, kOrange},
    {"btn_fullscreen_leave", 128, 128, kOrange},
    {"btn_channel", 128, 128, kCoral},
    {"btn_store", 128, 128, kMint},
    {"btn_download", 128, 128, kPink},
    {"talk_bubble", 220, 160, kCream},
    {"paused_sign", 300, 300, kMint},
    {"unlock_dot", 20, 20, kSun},
    {"btn_close", 120, 120, kCoral},
    {"btn_yes", 340, 140, kMint},
    {"btn_no", 340, 140, kCoral},
    {"btn_get", 260, 112, kSky},
    {"popup_offer", 1100, 720, kCream},
    {"popup_exit", 1100, 720, kCream},
    {"popup_download", 1100, 800, kCream},
    {"popup_gate", 1100, 820, kCream},
    {"btn_key", 150, 150, kSun},
    {"icon_app_1", 240, 240, kSky},
    {"icon_app_2", 240, 240, kMint},
    {"card_frame", 400, 470, 0},
    {"card_play_marker", 120, 120, kCoral},
    {"card_focus", 440, 510, 0},
    {"card_progress_track", 320, 20, kCream},
    {"card_progress_fill", 320, 20, kCoral},
    {"card_watched", 84, 84, kMint},
    {"logo", 640, 360, kSun},
    {"char_red_1", 300, 300, kCoral},
    {"char_red_2", 300, 300, kPink},
    {"char_yellow_1", 300, 300, kSun},
    {"char_yellow_2", 300, 300, kOrange},
    {"scroll_track", 1400, 32, kCream},
    {"scroll_thumb", 240, 32, kOrange},
    {"seek_track", 1200, 40, kCream},
    {"seek_fill", 1200, 40, kCoral},
    {"seek_handle", 96, 96, kSun},
    {"bg_list", 1920, 1080, 0xBDE3FFFF},
    {"panel_break", 1000, 720, kCream},
    {"btn_grownups", 112, 112, kCream},
}};

const ArtEntry* Find(std::string_view name) {
  for (const ArtEntry& entry : kArt) {
    if (entry.name == name) {
      return &entry;
    }
  }
  return nullptr;
}

engine::Color FromRgba(uint32_t rgba) {
  auto channel = [rgba](int shift) { return static_cast<float>((rgba >> shift) & 0xFF) / 255.0f; };
  return {channel(24), channel(16), channel(8), channel(0)};
}

std::shared_ptr<engine::Sprite> WholeSprite(std::shared_ptr<engine::Texture> texture, std::string_view name) {
  if (!texture) {
    return nullptr;
  }
  auto width = static_cast<float>(texture->width());
  auto height = static_cast<float>(texture->height());
  auto sprite = engine::Sprite::Create(std::move(texture), engine::Rect(0, 0, width, height), {0.5f, 0.5f});
  if (sprite) {
    sprite->name = std::string(name);
  }
  return sprite;
}

std::filesystem::path ArtFile(std::string_view name) {
  return engine::Resources::Root() / SceneArt::kFolder / (std::string(name) + ".png");
}

// When a picture is decoded. Most are decoded on the thread pool while the logos play, and the
// list is built from them. The player's wide art (25 MiB decoded) is read then, and a picture of
// it is decoded on the pool only when the scene hands it to the device ahead of the player's
// first frame (while the list is shown): the logos' video and it are not held at once, and of
// the bars' three looks only the one the player shows is decoded (the other two: 6.1 MiB).
// Panels shown over a screen already drawn, on a grown-up's or the day's timer's action, are
// decoded when first shown (10 to 15 ms of the main thread, once) rather than held decoded from
// the start (16 MiB); so are the buttons and icons drawn only on them and the list's keyboard
// focus ring (1.9 MiB together, under 3 ms once).
enum class Decoded { WhileLogosPlay, WhenPrepared, WhenShown };

Decoded WhenDecoded(std::string_view name) {
  constexpr std::array<std::string_view, 9> kWhenPrepared{
      "tv_frame",  "tv_frame_top", "tv_frame_bottom", "bar_top_1",   "bar_top_2",
      "bar_top_3", "bar_bottom_1", "bar_bottom_2",    "bar_bottom_3"};
  constexpr std::array<std::string_view, 13> kWhenShown{
      "popup_download", "popup_exit", "popup_gate", "popup_offer", "panel_break", "btn_close", "btn_get",
      "btn_key",        "btn_no",     "btn_yes",    "icon_app_1",  "icon_app_2",  "card_focus"};
  if (std::ranges::find(kWhenPrepared, name) != kWhenPrepared.end()) {
    return Decoded::WhenPrepared;
  }
  return std::ranges::find(kWhenShown, name) != kWhenShown.end() ? Decoded::WhenShown : Decoded::WhileLogosPlay;
}

}  // namespace

engine::Vector2 SceneArt::SizeOf(std::string_view name) {
  const ArtEntry* entry = Find(name);
  return entry ? engine::Vector2(static_cast<float>(entry->width), static_cast<float>(entry->height))
               : engine::Vector2(64, 64);
}

std::shared_ptr<engine::Sprite> SceneArt::Sprite(std::string_view name) {
  if (auto it = _sprites.find(name); it != _sprites.end()) {
    return it->second;
  }
  auto sprite = Load(name);
  _sprites.emplace(std::string(name), sprite);
  return sprite;
}

std::shared_ptr<engine::Sprite> SceneArt::Load(std::string_view name) {
  const ArtEntry* entry = Find(name);
  if (!entry) {
    engine::Log::Error("SceneArt: there is no picture \"" + std::string(name) + "\"");
    return WholeSprite(Flat({64, 64}, {1, 0, 1, 1}), name);
  }
  std::filesystem::path file = ArtFile(name);
  if (auto texture = UXFunction::LoadTexture(file.string())) {
    return WholeSprite(std::move(texture), name);
  }
  engine::Log::Warning("SceneArt: " + file.string() + " is missing or unreadable; a placeholder is drawn");
  engine::Vector2 size = SizeOf(name);
  return WholeSprite(Flat(size, FromRgba(entry->placeholder)), name);
}

std::shared_ptr<engine::Texture> SceneArt::Thumbnail(std::string_view clipName) {
  auto file = engine::Resources::FindFile(std::string(kThumbFolder) + "/" + std::string(clipName));
  return file ? UXFunction::LoadTexture(file->string()) : nullptr;
}

void SceneArt::Prefetch() {
  std::vector<std::filesystem::path> decoded, read;
  for (const char* folder : {kFolder, kThumbFolder}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(engine::Resources::Root() / folder, error)) {
      if (entry.path().extension() == ".png" && entry.is_regular_file(error)) {
        bool late = std::string_view(folder) == kFolder &&
                    WhenDecoded(entry.path().stem().string()) != Decoded::WhileLogosPlay;
        (late ? read : decoded).push_back(entry.path());
      }
    }
  }
  auto reader = [](const std::filesystem::path& file) { return engine::ReadSmallFile(file, engine::kImageFile); };
  engine::ImagePrefetch::Start(read, reader, engine::ImagePrefetch::Mode::Read);
  engine::ImagePrefetch::Start(decoded, reader);
}

std::shared_ptr<engine::Texture> SceneArt::Flat(engine::Vector2 size, engine::Color color) {
  auto texture = engine::Texture::Create(std::max(1, static_cast<int>(size.x)), std::max(1, static_cast<int>(size.y)));
  if (!texture) {
    return nullptr;
  }
  auto byte = [](float channel) { return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255)); };
  std::span<uint8_t> pixels = texture->rawPixels();
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    pixels[i] = byte(color.r);
    pixels[i + 1] = byte(color.g);
    pixels[i + 2] = byte(color.b);
    pixels[i + 3] = byte(color.a);
  }
  texture->Apply();
  return texture;
}

}  // namespace UXUI
