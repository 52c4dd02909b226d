/*
 * Builds each ad as a tree of objects under its own canvas root and returns that root to the
 * caller. The visible parts go through MakeRect, which places an empty rect by a Layout and leaves
 * the caller to add the component that draws it. Nothing is kept here between calls; the close
 * callback moves on into the button's listener.
 */
#include "engine/ads/HouseAdViews.h"

#include <algorithm>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

constexpr float kCloseMargin = 24;  // canvas units between the close button and the corner
constexpr int kTitleFontSize = 72;
constexpr int kCloseFontSize = 64;

// The brace lists below fill these fields by position, so their order matters. The defaults centre
// a rect on its parent, which is why AddPicture gives only a size.
struct Layout {
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 size{0, 0};
  Vector2 position{0, 0};
};

const Layout kStretch{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};

SceneObject& MakeRect(const std::string& name, SceneObject& parent, const Layout& layout) {
  SceneObject& object = SceneObject::Create(name);
  object.transform().SetParent(&parent.transform(), false);
  auto& rect = object.AddComponent<RectTransform>();
  rect.SetAnchorMin(layout.anchorMin);
  rect.SetAnchorMax(layout.anchorMax);
  rect.SetPivot(layout.pivot);
  rect.SetSizeDelta(layout.size);
  rect.SetAnchoredPosition(layout.position);
  return object;
}

SceneObject& MakeRoot(const char* name, int sortingOrder) {
  SceneObject& root = SceneObject::Create(name);
  root.AddComponent<Canvas>().SetSortingOrder(sortingOrder);
  root.SetKeepAcrossScenes();
  return root;
}

Text& MakeText(const std::string& name, SceneObject& parent, const Layout& layout, const std::string& text, int size,
               TextAnchor alignment) {
  auto& label = MakeRect(name, parent, layout).AddComponent<Text>();
  label.SetText(text);
  label.SetFontSize(size);
  label.SetAlignment(alignment);
  label.SetColor(Color::White());
  // Labels let touches through, so the X does not block the button it lies on.
  label.SetRaycastTarget(false);
  return label;
}

// The largest size of `texture`'s proportions that fits in `box`.
Vector2 Fit(const Texture& texture, Vector2 box) {
  // The smaller ratio keeps both sides inside the box: 512 x 256 in 1920 x 1080 takes 3.75 rather
  // than 4.22 and gives 1920 x 960. Small textures are enlarged too.
  float scale = std::min(box.x / static_cast<float>(texture.width()), box.y / static_cast<float>(texture.height()));
  return {texture.width() * scale, texture.height() * scale};
}

void AddPicture(SceneObject& root, const AdCreative& creative) {
  if (!creative.picture) {
    return;
  }
  Vector2 size = Fit(*creative.picture, Canvas::kDefaultReferenceResolution);
  auto& picture = MakeRect("HouseInterstitialPicture", root, {.size = size}).AddComponent<RawImage>();
  picture.SetTexture(creative.picture);
  picture.SetRaycastTarget(false);
}

void AddCloseButton(SceneObject& root, std::function<void()> onClose) {
  // Anchor and pivot are both the top right corner, so negative offsets move inwards: the button
  // spans 24 to 144 units from either edge.
  const Layout corner{{1, 1}, {1, 1}, {1, 1}, {HouseAdViews::kCloseButtonSize, HouseAdViews::kCloseButtonSize},
                      {-kCloseMargin, -kCloseMargin}};
  SceneObject& object = MakeRect(HouseAdViews::kCloseButtonName, root, corner);
  object.AddComponent<Image>().SetColor(Color(0.1f, 0.1f, 0.1f, 0.85f));
  object.AddComponent<Button>().onClick.AddListener(std::move(onClose));
  MakeText("Label", object, kStretch, "X", kCloseFontSize, TextAnchor::MiddleCenter);
}

}  // namespace

SceneObject& HouseAdViews::BuildInterstitial(const AdCreative& creative, std::function<void()> onClose) {
  SceneObject& root = MakeRoot(kInterstitialName, kInterstitialSortingOrder);
  MakeRect("HouseInterstitialBackdrop", root, kStretch).AddComponent<RawImage>().SetColor(Color::Black());
  AddPicture(root, creative);
  if (creative.generated) {
    MakeText("HouseInterstitialTitle", root, kStretch, creative.title, kTitleFontSize, TextAnchor::MiddleCenter);
  }
  AddCloseButton(root, std::move(onClose));
  return root;
}

SceneObject& HouseAdViews::BuildBanner(const AdCreative& creative, AdSize size, AdPosition position) {
  SceneObject& root = MakeRoot(kBannerName, kBannerSortingOrder);
  // Serves as anchor and pivot alike, which keeps the strip flush with the edge and inside the
  // canvas.
  const float edge = position == AdPosition::Top ? 1.0f : 0.0f;
  const Vector2 strip{size.width * kCanvasUnitsPerDp, size.height * kCanvasUnitsPerDp};
  SceneObject& object = MakeRect("HouseBannerStrip", root, {{0.5f, edge}, {0.5f, edge}, {0.5f, edge}, strip, {0, 0}});
  object.AddComponent<RawImage>().SetColor(Color(0.12f, 0.12f, 0.16f, 1));
  float pictureWidth = 0;
  if (creative.picture) {
    // At most a third of the width, to leave room for the title: in an 800 x 125 strip (320 x 50
    // dp) a square picture becomes 125 x 125.
    Vector2 picture = Fit(*creative.picture, {strip.x / 3, strip.y});
    pictureWidth = picture.x;
    auto& image = MakeRect("HouseBannerPicture", object, {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, picture, {0, 0}})
                      .AddComponent<RawImage>();
    image.SetTexture(creative.picture);
  }
  // The size is relative to the strip. For that example the width is 800 - 141 = 659 and the
  // centre moves right by 70.5, so the title runs from 141 to 800, 16 units clear of the picture.
  const Layout title{{0, 0}, {1, 1}, {0.5f, 0.5f}, {-pictureWidth - 16, 0}, {pictureWidth / 2 + 8, 0}};
  MakeText("HouseBannerTitle", object, title, creative.title, static_cast<int>(strip.y * 0.32f),
           TextAnchor::MiddleLeft);
  return root;
}

}  // namespace engine
