/*
 * Each update matches the picture's UV width to the fill's share of its parent's width.
 */
#include "screens/scenes/CroppedFill.h"

#include <algorithm>

#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"

namespace UXUI {

void CroppedFill::Update() {
  auto* image = GetComponent<engine::RawImage>();
  if (!image) {
    return;
  }
  const engine::RectTransform& rect = image->rectTransform();
  float whole = rect.parentRect().width;
  // A fill 80 wide in a parent of 320 shows the left 0.25.
  float shown = whole > 0 ? std::clamp(rect.rect().width / whole, 0.0f, 1.0f) : 0.0f;
  image->SetUvRect(engine::Rect(0, 0, shown, 1));
}

}  // namespace UXUI
