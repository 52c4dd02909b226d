/*
 * Turns layout numbers into scene objects. A Box carries anchors, pivot, position and size; Rect
 * creates a child object and copies the Box onto its RectTransform, and pictures, fills, labels
 * and buttons are made by adding components to such an object. Sprites come through _art, so
 * images with the same art name share one sprite.
 */
#include "screens/scenes/UiBuilder.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace UXUI {

// ---- boxes ----

Box Box::Fill(float left, float bottom, float right, float top) {
  Box box;
  box.anchorMin = {0, 0};
  box.anchorMax = {1, 1};
  // The margins become a centre shift and a negative size delta. With left 100 and right 20 in a
  // 1920 wide parent, the shift is 40 and the delta -120: 1800 wide around x 1000, so from 100 to
  // 1900.
  box.position = {(left - right) / 2, (bottom - top) / 2};
  box.size = {-(left + right), -(bottom + top)};
  return box;
}

Box Box::FromTopLeft(float x, float y, engine::Vector2 size) {
  Box box;
  box.anchorMin = box.anchorMax = {0, 1};
  // Callers count y downwards while the rect's axis points up, so 385 below the parent's top
  // becomes -385.
  box.position = {x, -y};
  box.size = size;
  return box;
}

Box Box::FromBottomLeft(float x, float y, engine::Vector2 size) {
  Box box;
  box.anchorMin = box.anchorMax = {0, 0};
  box.position = {x, y};
  box.size = size;
  return box;
}

Box Box::Centred(engine::Vector2 size, engine::Vector2 offset) {
  Box box;
  box.position = offset;
  box.size = size;
  return box;
}

Box Box::Anchored(engine::Vector2 anchor, engine::Vector2 offset, engine::Vector2 size) {
  Box box;
  box.anchorMin = box.anchorMax = anchor;
  box.position = offset;
  box.size = size;
  return box;
}

Box Box::TopBand(float height) {
  Box box;
  box.anchorMin = {0, 1};
  box.anchorMax = {1, 1};
  // The pivot on the top edge makes the band hang from the parent's top, and a zero width delta
  // between anchors 0 and 1 gives it the parent's full width.
  box.pivot = {0.5f, 1};
  box.size = {0, height};
  return box;
}

Box Box::BottomBand(float height) {
  Box box;
  box.anchorMin = {0, 0};
  box.anchorMax = {1, 0};
  // With the pivot on the bottom edge, the band grows upwards from the parent's bottom.
  box.pivot = {0.5f, 0};
  box.size = {0, height};
  return box;
}

// ---- objects ----

engine::SceneObject& UiBuilder::Canvas(const std::string& name, int sortingOrder) {
  engine::SceneObject& object = engine::SceneObject::Create(name);
  object.AddComponent<engine::Canvas>().SetSortingOrder(sortingOrder);
  return object;
}

engine::SceneObject& UiBuilder::Rect(const std::string& name, engine::SceneObject& parent, const Box& box) {
  engine::SceneObject& object = engine::SceneObject::Create(name);
  object.transform().SetParent(&parent.transform(), false);
  auto& rect = object.AddComponent<engine::RectTransform>();
  rect.SetAnchorMin(box.anchorMin);
  rect.SetAnchorMax(box.anchorMax);
  rect.SetPivot(box.pivot);
  rect.SetSizeDelta(box.size);
  rect.SetAnchoredPosition(box.position);
  return object;
}

engine::Image& UiBuilder::Picture(const std::string& name, engine::SceneObject& parent, const Box& box,
                                  const std::string& art, bool raycast) {
  auto& image = Rect(name, parent, box).AddComponent<engine::Image>();
  image.SetSprite(_art.Sprite(art));
  image.SetRaycastTarget(raycast);
  return image;
}

engine::Image& UiBuilder::PictureAt(const std::string& name, engine::SceneObject& parent, float x, float y,
                                    const std::string& art, bool raycast) {
  // The size comes from the art table, so the picture is drawn 1:1; a name outside the table gets
  // 64 x 64.
  return Picture(name, parent, Box::FromTopLeft(x, y, SceneArt::SizeOf(art)), art, raycast);
}

engine::Image& UiBuilder::Fill(const std::string& name, engine::SceneObject& parent, const Box& box,
                               engine::Color color, bool raycast) {
  auto& image = Rect(name, parent, box).AddComponent<engine::Image>();
  image.SetColor(color);
  image.SetRaycastTarget(raycast);
  return image;
}

engine::Text& UiBuilder::Label(const std::string& name, engine::SceneObject& parent, const Box& box,
                               const std::string& text, const TextStyle& style) {
  auto& label = Rect(name, parent, box).AddComponent<engine::Text>();
  label.SetText(text);
  label.SetFontSize(style.size);
  label.SetColor(style.color);
  label.SetFontStyle(style.bold ? engine::FontStyle::Bold : engine::FontStyle::Normal);
  label.SetAlignment(style.alignment);
  label.SetHorizontalOverflow(style.wrap ? engine::HorizontalWrapMode::Wrap : engine::HorizontalWrapMode::Overflow);
  // Text taller than its box runs on past it, whatever style.wrap says.
  label.SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  label.SetRaycastTarget(false);
  return label;
}

engine::Button& UiBuilder::ArtButton(const std::string& name, engine::SceneObject& parent, float x, float y,
                                     const std::string& art) {
  // Picture and button share one object, and raycast is on because the picture is what receives
  // the tap.
  engine::Image& face = PictureAt(name, parent, x, y, art, true);
  return face.sceneObject().AddComponent<engine::Button>();
}

void UiBuilder::Bind(engine::Button& button, const engine::Object& owner, const std::string& handler,
                     std::function<void()> call) {
  button.onClick.AddListener(owner, handler, std::move(call));
}

void UiBuilder::Bind(engine::Button& button, const engine::Object& owner, const std::string& handler,
                     const std::string& argument, std::function<void()> call) {
  // The argument goes only to the listener's registration; call takes no parameters, so it must
  // already hold any value it needs.
  button.onClick.AddListener(owner, handler, argument, std::move(call));
}

}  // namespace UXUI
