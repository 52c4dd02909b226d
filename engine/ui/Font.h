#pragma once
// Font: an ordered list of font faces read with SDL_ttf. The first face is the primary one; the
// others are fallbacks for characters it lacks (SDL_ttf has no glyph fallback of its own, so the
// text layer picks a face per character, see TextRasterizer). Default() is DejaVu Sans with
// NanumGothic for Hangul, both from Debian's font packages.
//
// Handles are opened lazily per face, weight and pixel size and kept until the font goes away.
// A face whose file cannot be opened is logged once (per font and file) and reads as missing;
// a text whose primary face is missing draws nothing. Main thread only.

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

struct _TTF_Font;  // SDL_ttf's handle type (TTF_Font)

namespace engine {

struct FontFace {
  std::filesystem::path regular;
  std::filesystem::path bold;  // empty: the regular file with SDL_ttf's synthetic bold
};

class Font {
 public:
  // The DejaVu Sans / NanumGothic font, shared.
  static std::shared_ptr<Font> Default();
  // A font of `faces` in priority order; at least one face.
  static std::shared_ptr<Font> Create(std::vector<FontFace> faces);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::vector<FontFace>& faces() const { return _faces; }
  // Face `face` (an index into faces()) at `pixelSize` pixels per em; nullptr when its file
  // cannot be opened or the index is out of range.
  _TTF_Font* Handle(size_t face, bool bold, int pixelSize);
  // Closes every handle when more than kMaxHandles are open, so that many sizes over a long run
  // do not pile up. Handles from Handle() stay valid until the next call; the text layer calls
  // it before each layout.
  void TrimCache();

 private:
  explicit Font(std::vector<FontFace> faces) : _faces(std::move(faces)) {}
  _TTF_Font* Open(const std::filesystem::path& file, bool syntheticBold, int pixelSize);

  static constexpr size_t kMaxHandles = 48;

  std::vector<FontFace> _faces;
  std::map<std::tuple<size_t, bool, int>, _TTF_Font*> _handles;
  std::set<std::filesystem::path> _failed;  // files already logged as missing
};

}  // namespace engine
