/*
 * Opens SDL_ttf fonts on demand and caches them by face, weight and pixel size. Handle() answers
 * from the cache and calls Open() on a miss, which starts SDL_ttf first if needed. TrimCache()
 * closes everything at once, so a handle obtained before it must be fetched again afterwards.
 */
#include "engine/ui/Font.h"

#include <SDL_ttf.h>

#include "engine/core/Log.h"

namespace engine {

namespace {

bool EnsureTtf() {
  if (TTF_WasInit() > 0) {
    return true;
  }
  if (TTF_Init() != 0) {
    static bool logged = false;
    if (!logged) {
      logged = true;
      Log::Error(std::string("Font: SDL_ttf cannot start: ") + TTF_GetError());
    }
    return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font =
      Create({FontFace{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
              FontFace{"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"}});
  return font;
}

std::shared_ptr<Font> Font::Create(std::vector<FontFace> faces) {
  return std::shared_ptr<Font>(new Font(std::move(faces)));
}

Font::~Font() {
  for (auto& [key, handle] : _handles) {
    if (handle) {
      TTF_CloseFont(handle);
    }
  }
}

TTF_Font* Font::Handle(size_t face, bool bold, int pixelSize) {
  if (face >= _faces.size() || pixelSize < 1) {
    return nullptr;
  }
  auto key = std::make_tuple(face, bold, pixelSize);
  if (auto it = _handles.find(key); it != _handles.end()) {
    return it->second;
  }
  const FontFace& source = _faces[face];
  bool synthetic = bold && source.bold.empty();
  TTF_Font* handle = Open(bold && !synthetic ? source.bold : source.regular, synthetic, pixelSize);
  // A failed open is stored as nullptr too, so the same key does not go back to the disk until
  // TrimCache() empties the map. The closing loops test for null because of these entries.
  _handles[key] = handle;
  return handle;
}

void Font::TrimCache() {
  // Null entries count as well: 48 entries stay, a 49th makes the next call drop them all.
  if (_handles.size() <= kMaxHandles) {
    return;
  }
  for (auto& [key, handle] : _handles) {
    if (handle) {
      TTF_CloseFont(handle);
    }
  }
  _handles.clear();
}

TTF_Font* Font::Open(const std::filesystem::path& file, bool syntheticBold, int pixelSize) {
  if (!EnsureTtf()) {
    return nullptr;
  }
  TTF_Font* handle = TTF_OpenFont(file.c_str(), pixelSize);
  if (!handle) {
    // insert() reports true only for a new path, and TrimCache() leaves this set alone, so later
    // attempts at other sizes fail silently.
    if (_failed.insert(file).second) {
      Log::Error("Font: cannot open " + file.string() + ": " + TTF_GetError());
    }
    return nullptr;
  }
  if (syntheticBold) {
    TTF_SetFontStyle(handle, TTF_STYLE_BOLD);
  }
  return handle;
}

}  // namespace engine
