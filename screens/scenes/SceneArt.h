#pragma once
// UXUI::SceneArt: the artwork a scene builder draws with. Pictures are the PNGs the build renders
// into the resource folder's UI/ ("btn_play" is <resources>/UI/btn_play.png), each drawn 1:1 on
// the 1920 x 1080 canvas; their sizes are known here, so a builder lays out without reading a
// file. A picture that is missing or cannot be decoded becomes a flat placeholder of its size and
// colour (logged once per builder), so a build without artwork still runs and lays out the same.
//
// One SceneArt lives for one scene build: it shares each sprite among the images that draw it and
// lets go of them when the build ends (the images keep what they use). Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace UXUI {

class SceneArt {
 public:
  // Main thread only. The sprite of picture `name` (a name of the artwork table, without folder
  // or extension). A name outside the table is a builder's mistake: logged, and a small
  // magenta placeholder is drawn so it shows.
  std::shared_ptr<engine::Sprite> Sprite(std::string_view name);
  // Any thread. The size in pixels (= canvas units) of picture `name`; (64, 64) outside the table.
  static engine::Vector2 SizeOf(std::string_view name);

  // Main thread only. The thumbnail of catalogue clip `clipName` ("tovik_5"):
  // <resources>/Sample/thumbs/<clipName>.png, or nullptr when there is none.
  static std::shared_ptr<engine::Texture> Thumbnail(std::string_view clipName);
  // Any thread. Starts decoding every picture and thumbnail on the thread pool, for a scene
  // built later to take them ready (engine/render/ImagePrefetch.h).
  static void Prefetch();
  // Main thread only. A texture of `size` pixels filled with `color`.
  static std::shared_ptr<engine::Texture> Flat(engine::Vector2 size, engine::Color color);

  // The folder of the pictures below the resource root, and of the thumbnails.
  static constexpr const char* kFolder = "UI";
  static constexpr const char* kThumbFolder = "Sample/thumbs";

 private:
  std::shared_ptr<engine::Sprite> Load(std::string_view name);

  std::map<std::string, std::shared_ptr<engine::Sprite>, std::less<>> _sprites;
};

}  // namespace UXUI
