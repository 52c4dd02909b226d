#pragma once
// UXUI::UiBuilder: the small vocabulary the scene builders write their scenes in: canvases,
// rectangles placed in canvas units (1920 x 1080 reference), pictures from the artwork, flat
// fills, texts and buttons bound to named handlers.
//
// Places follow the artwork's notes: Box::FromTopLeft takes a centre measured from the parent's
// top-left corner with y down, as the notes give them; the engine itself is y up.
//
// Buttons are bound with the handler's name ("ModifyScreenRate.OnListClick") and its text
// argument, so automation scripts and desktop keys find a button by what it does. One button may
// carry handlers of several objects, called in the order bound.
//
// Main thread only.

#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "screens/scenes/SceneArt.h"

namespace UXUI {

// The colours of the artwork (assets/art/README.md), for texts and fills.
namespace palette {
inline constexpr engine::Color kInk{0x3D / 255.0f, 0x2C / 255.0f, 0x5E / 255.0f, 1};
inline constexpr engine::Color kGrape{0x7E / 255.0f, 0x5E / 255.0f, 0xE6 / 255.0f, 1};
inline constexpr engine::Color kCream{0xFF / 255.0f, 0xF7 / 255.0f, 0xE8 / 255.0f, 1};
inline constexpr engine::Color kWhite{1, 1, 1, 1};
// The dark of the ink, see-through: dims what lies behind a popup or the controls.
inline constexpr engine::Color kDim{0x1B / 255.0f, 0x12 / 255.0f, 0x2E / 255.0f, 0.6f};
inline constexpr engine::Color kShade{0x1B / 255.0f, 0x12 / 255.0f, 0x2E / 255.0f, 0.18f};
inline constexpr engine::Color kBand{0x1B / 255.0f, 0x12 / 255.0f, 0x2E / 255.0f, 0.55f};
}  // namespace palette

// Where a rectangle sits in its parent, in canvas units.
struct Box {
  engine::Vector2 anchorMin{0.5f, 0.5f};
  engine::Vector2 anchorMax{0.5f, 0.5f};
  engine::Vector2 pivot{0.5f, 0.5f};
  engine::Vector2 position{0, 0};  // of the pivot from the anchors
  engine::Vector2 size{100, 100};  // added to the anchors' span

  // Stretched over the parent, inset by the four distances.
  static Box Fill(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // Centred at (x, y) from the parent's top-left corner, y down.
  static Box FromTopLeft(float x, float y, engine::Vector2 size);
  // Centred at (x, y) from the parent's bottom-left corner, y up.
  static Box FromBottomLeft(float x, float y, engine::Vector2 size);
  // Centred `offset` away from the parent's centre.
  static Box Centred(engine::Vector2 size, engine::Vector2 offset = {0, 0});
  // Centred `offset` away from the point `anchor` of the parent (fractions, (0, 0) bottom left).
  static Box Anchored(engine::Vector2 anchor, engine::Vector2 offset, engine::Vector2 size);
  // A band along the parent's whole top or bottom edge, `height` tall.
  static Box TopBand(float height);
  static Box BottomBand(float height);
};

struct TextStyle {
  int size = 40;  // canvas units per em
  engine::Color color = palette::kInk;
  bool bold = true;
  engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter;
  bool wrap = true;  // false: one line that may run past the box
};

class UiBuilder {
 public:
  explicit UiBuilder(SceneArt& art) : _art(art) {}

  SceneArt& art() { return _art; }

  // A root screen-space canvas in the reference resolution.
  engine::SceneObject& Canvas(const std::string& name, int sortingOrder);
  // An empty rectangle under `parent`.
  engine::SceneObject& Rect(const std::string& name, engine::SceneObject& parent, const Box& box);
  // Picture `art` over `box`; it catches the pointer only with `raycast`.
  engine::Image& Picture(const std::string& name, engine::SceneObject& parent, const Box& box, const std::string& art,
                         bool raycast = false);
  // Picture `art` at its own size, centred at (x, y) from the parent's top-left corner.
  engine::Image& PictureAt(const std::string& name, engine::SceneObject& parent, float x, float y,
                           const std::string& art, bool raycast = false);
  // A flat colour over `box`.
  engine::Image& Fill(const std::string& name, engine::SceneObject& parent, const Box& box, engine::Color color,
                      bool raycast);
  engine::Text& Label(const std::string& name, engine::SceneObject& parent, const Box& box, const std::string& text,
                      const TextStyle& style);
  // A button drawn by picture `art` at its own size, centred at (x, y) from the parent's
  // top-left corner; the whole picture is its touch area.
  engine::Button& ArtButton(const std::string& name, engine::SceneObject& parent, float x, float y,
                            const std::string& art);

  // Adds handler `handler` ("Type.Method") of `owner` to `button`, with the text argument the
  // scene gives it when there is one.
  static void Bind(engine::Button& button, const engine::Object& owner, const std::string& handler,
                   std::function<void()> call);
  static void Bind(engine::Button& button, const engine::Object& owner, const std::string& handler,
                   const std::string& argument, std::function<void()> call);

 private:
  SceneArt& _art;
};

}  // namespace UXUI
